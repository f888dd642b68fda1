// The kit's in-place transform: an input pin "Input" and an output pin "Output" that
// carry one media type; every sample is processed in the buffer it arrived in and that
// same sample object is handed downstream, whichever allocators the two pins use (the
// filter never copies into another allocator's sample). The pins are created the first
// time a pin is asked for.
//
// A concrete filter overrides CheckInputType and Transform, and may override the other
// hooks below. The state rules are the base filter's (CBaseFilter::Stop and Pause).
// Locks: the filter lock (m_csFilter) guards state and connections; the receive lock
// (m_csReceive) is held around Receive and EndOfStream on the streaming thread and is
// the filter's streaming lock: Stop takes it after deactivating the input pin, so
// StopStreaming never runs while a sample is inside Transform. Stop holds the filter lock
// while it waits for the receive lock, so what runs on the streaming thread under the
// receive lock (Transform, Deliver, and the seeking and allocator calls downstream makes
// back into our pins from there) must not take the filter lock.
#pragma once
#include "kit/BaseFilter.h"
#include "kit/MediaType.h"
#include <atomic>

class CTransInPlaceInputPin;
class CTransInPlaceOutputPin;

class CTransInPlaceFilter : public CBaseFilter {
public:
  CTransInPlaceFilter(IUnknown* outer, REFCLSID clsid);
  ~CTransInPlaceFilter() override;  // deletes the pins, then the locks go

  int GetPinCount() override;
  CBasePin* GetPin(int index) override;

  // Media type hooks. A type offered to either pin must pass CheckInputType and, when the
  // other pin is connected, be accepted by that pin's peer (QueryAccept).
  virtual HRESULT CheckInputType(const CMediaType* mt) = 0;
  virtual HRESULT CheckTransform(const CMediaType* in, const CMediaType* out);  // S_OK
  virtual HRESULT GetMediaType(int position, CMediaType* mt);                   // E_UNEXPECTED
  // Called when either pin's type is set (connection, or a type change on a sample).
  virtual HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* mt);
  virtual HRESULT CheckConnect(PIN_DIRECTION direction, IPin* peer);
  virtual HRESULT BreakConnect(PIN_DIRECTION direction);
  virtual HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* peer);
  // Sizes the allocator offered downstream when the input has none to share.
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request);

  // Streaming hooks. Pause from stopped with both pins connected calls StartStreaming
  // (filter and receive locks held) before the pins are activated; Stop calls
  // StopStreaming after the pins are deactivated, under the receive lock.
  virtual HRESULT StartStreaming();
  virtual HRESULT StopStreaming();
  // Transform, then (on success) Deliver of the same sample; returns the delivery's
  // result: VFW_E_NOT_CONNECTED when the output is not connected, so upstream hears that
  // the audio went nowhere.
  virtual HRESULT Receive(IMediaSample* sample);
  virtual HRESULT Transform(IMediaSample* sample) = 0;
  // Passed downstream (S_OK when the output is not connected).
  virtual HRESULT EndOfStream();
  virtual HRESULT BeginFlush();
  virtual HRESULT EndFlush();
  virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

  CTransInPlaceInputPin* InputPin();  // creates the pins on first use; null if that failed
  CTransInPlaceOutputPin* OutputPin();
  CCritSec* ReceiveLock() { return &m_csReceive; }

  // The two pins carry one type, so each sees it from the other pin: a pin accepts mt
  // when CheckInputType does and, with the other pin connected, that pin's peer too;
  // the one type a pin offers is the other pin's connection type.
  HRESULT CheckTypeWithOtherPin(const CMediaType* mt, const CBasePin* other);
  HRESULT TypeOfOtherPin(int position, const CBasePin* other, CMediaType* mt);
  BOOL IsStreaming() const { return m_streaming; }

protected:
  CCritSec m_csFilter;
  CCritSec m_csReceive;
  CTransInPlaceInputPin* m_input = nullptr;
  CTransInPlaceOutputPin* m_output = nullptr;

  HRESULT InitStreaming() override;     // StartStreaming when both pins are connected
  HRESULT CleanupStreaming() override;  // StopStreaming when it was started
  CCritSec* StreamingLock() override { return &m_csReceive; }

private:
  HRESULT CreatePins();
  BOOL BothConnected();

  std::atomic<bool> m_pinsMade{false};  // both pins exist (set once, under the filter lock)
  BOOL m_streaming = FALSE;
};
