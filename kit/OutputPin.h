// The kit's base output pin: connects only to pins with IMemInputPin, negotiates the
// allocator (the peer's GetAllocator first, else InitAllocator's system memory allocator;
// DecideBufferSize sizes it; NotifyAllocator tells the peer), commits it when the filter
// leaves the stopped state and decommits it when it stops, and passes samples, end of
// stream, new segments and flushes to the peer.
//
// A source derives from it and overrides:
//   CheckMediaType, GetMediaType  the types it offers (position 0 first);
//   DecideBufferSize              SetProperties on the allocator and check the result;
//   Active / Inactive             call the base first in Active (commits the allocator),
//                                 then start the streaming thread; in Inactive tell the
//                                 thread to stop, call the base (the decommit wakes a
//                                 thread waiting in GetDeliveryBuffer with an error) and
//                                 join it. Both run under the filter lock: the thread must
//                                 never take it.
// The thread loops GetDeliveryBuffer → fill, SetTime/SetActualDataLength → Deliver →
// Release, and ends with DeliverEndOfStream. Deliver returns the peer's Receive result
// (S_FALSE: flushing or the peer wants no more; an error: stop pushing).
#pragma once
#include "kit/BasePin.h"

class CBaseOutputPin : public CBasePin {
public:
  CBaseOutputPin(CBaseFilter* filter, CCritSec* lock, const WCHAR* name);
  ~CBaseOutputPin() override;

  // IPin calls that belong to input pins.
  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override {
    (void)connector;
    (void)mt;
    return E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE EndFlush() override { return E_UNEXPECTED; }

  HRESULT CheckConnect(IPin* peer) override;     // direction and IMemInputPin
  HRESULT CompleteConnect(IPin* peer) override;  // DecideAllocator
  HRESULT BreakConnect() override;               // releases allocator and peer
  HRESULT Active() override;                     // commits the allocator
  HRESULT Inactive() override;                   // decommits it

  // Allocator negotiation hooks.
  virtual HRESULT DecideAllocator(IMemInputPin* peer, IMemAllocator** allocator);
  virtual HRESULT InitAllocator(IMemAllocator** allocator);  // CLSID_MemoryAllocator
  // request holds the peer's requirements (zeroed when it has none).
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;

  // Streaming.
  HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                            DWORD flags);
  virtual HRESULT Deliver(IMediaSample* sample);
  virtual HRESULT DeliverEndOfStream();
  virtual HRESULT DeliverBeginFlush();
  virtual HRESULT DeliverEndFlush();
  virtual HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

  IMemAllocator* Allocator() const { return m_allocator; }  // no reference added
  IMemInputPin* PeerInput() const { return m_peerInput; }   // no reference added

protected:
  IMemAllocator* m_allocator = nullptr;  // one reference held
  IMemInputPin* m_peerInput = nullptr;   // one reference held while connected
};
