// The kit's base input pin: IPin + IMemInputPin with allocator negotiation (GetAllocator
// creates the system's memory allocator when upstream asks for ours; NotifyAllocator
// keeps the one upstream chose), streaming checks, flushing and end of stream.
//
// A sink derives from it and overrides:
//   CheckMediaType            which types it takes;
//   Receive                   call CBaseInputPin::Receive first and go on only on S_OK
//                             (S_FALSE while flushing, an error when stopped/at EOS);
//   EndOfStream               call the base first; a renderer then calls
//                             Filter()->NotifyComplete(S_OK);
//   BeginFlush / EndFlush     call the base (which sets/clears the flushing flag);
//   ReceiveCanBlock           S_FALSE for a sink that never blocks.
// Receive runs on the upstream streaming thread: don't take the filter lock there.
#pragma once
#include "kit/BasePin.h"

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
  CBaseInputPin(CBaseFilter* filter, CCritSec* lock, const WCHAR* name);
  ~CBaseInputPin() override;

  KIT_DECLARE_PIN_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // IPin parts of an input pin. Connections are made from the output side.
  HRESULT STDMETHODCALLTYPE Connect(IPin* receivePin, const AM_MEDIA_TYPE* mt) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;

  // IMemInputPin
  HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override;
  HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
  HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override;
  // Checks the stream state and a media type attached to the sample.
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  // Receive for each sample in turn, stopping at the first answer other than S_OK.
  HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, long count,
                                            long* processed) override;
  HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override;

  HRESULT Active() override;        // accepts samples from now on
  HRESULT Inactive() override;      // refuses them (VFW_E_WRONG_STATE), clears EOS and flushing
  HRESULT BreakConnect() override;  // drops the allocator
  HRESULT CheckConnect(IPin* peer) override;

  // S_OK when a sample may be received now; S_FALSE while flushing; VFW_E_NOT_CONNECTED,
  // VFW_E_WRONG_STATE (not active) or VFW_E_SAMPLE_REJECTED_EOS otherwise.
  HRESULT CheckStreaming();
  BOOL IsFlushing() const { return m_flushing; }
  BOOL IsAtEndOfStream() const { return m_atEndOfStream; }
  BOOL IsReadOnly() const { return m_readOnly; }
  IMemAllocator* Allocator() const { return m_allocator; }  // no reference added

protected:
  IMemAllocator* m_allocator = nullptr;  // one reference held
  volatile BOOL m_readOnly = FALSE;
  volatile BOOL m_flushing = FALSE;
  volatile BOOL m_atEndOfStream = FALSE;
  volatile BOOL m_active = FALSE;
};
