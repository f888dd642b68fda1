#include "tools/editor/ClockedRenderer.h"
#include <uuids.h>
#include <atomic>
#include <new>
#include "StreamUnits.h"
#include "kit/InputPin.h"
#include "tools/render/NewFilter.h"

namespace {

const LONGLONG kUnitsPerMs = kUnitsPerSecond / 1000;
// Longest single wait: a stop, a flush or a clock that jumps is noticed this soon.
const DWORD kWaitSliceMs = 20;

}  // namespace

class ClockedRendererPin : public CBaseInputPin {
public:
  ClockedRendererPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr)
      : CBaseInputPin(filter, lock, L"Input") {
    m_abort = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_abort && SUCCEEDED(*phr)) *phr = HRESULT_FROM_WIN32(GetLastError());
  }
  ~ClockedRendererPin() override {
    if (m_abort) CloseHandle(m_abort);
  }

  HRESULT CheckMediaType(const CMediaType* mt) override {
    return mt && mt->majortype == MEDIATYPE_Audio && mt->formattype == FORMAT_WaveFormatEx
               ? S_OK
               : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    REFERENCE_TIME start = 0, stop = 0;
    if (FAILED(sample->GetTime(&start, &stop))) return S_OK;  // untimed: play at once
    m_lastStop = stop;
    if (!WaitUntil(start)) return S_FALSE;
    if (stop > start) m_played += stop - start;
    return S_OK;
  }

  LONGLONG Played() const { return m_played.load(); }

  HRESULT STDMETHODCALLTYPE EndOfStream() override {
    HRESULT hr = CBaseInputPin::EndOfStream();
    if (FAILED(hr)) return hr;
    // The graph loops on EC_COMPLETE: announce it when the last sample has played.
    if (!WaitUntil(m_lastStop)) return S_OK;
    return Filter()->NotifyComplete(S_OK);
  }

  HRESULT STDMETHODCALLTYPE BeginFlush() override {
    SetEvent(m_abort);
    return CBaseInputPin::BeginFlush();
  }
  HRESULT STDMETHODCALLTYPE EndFlush() override {
    ResetEvent(m_abort);
    return CBaseInputPin::EndFlush();
  }
  HRESULT Active() override {
    ResetEvent(m_abort);
    m_lastStop = 0;
    return CBaseInputPin::Active();
  }
  HRESULT Inactive() override {
    SetEvent(m_abort);  // before the base: a waiting Receive returns at once
    return CBaseInputPin::Inactive();
  }

private:
  // Blocks the streaming thread until the stream time reaches `time` while the filter
  // runs (a paused filter holds the sample); false when stopped or flushed meanwhile.
  // Takes no lock: Stop and flushes take the filter lock while this waits.
  bool WaitUntil(REFERENCE_TIME time) {
    for (;;) {
      DWORD waitMs = kWaitSliceMs;
      if (Filter()->State() == State_Running) {
        REFERENCE_TIME now = 0;
        if (FAILED(Filter()->StreamTime(&now))) return true;  // no clock: as fast as it comes
        if (now >= time) return true;
        const LONGLONG ahead = (time - now + kUnitsPerMs - 1) / kUnitsPerMs;
        if (ahead < static_cast<LONGLONG>(waitMs)) waitMs = static_cast<DWORD>(ahead);
      }
      if (WaitForSingleObject(m_abort, waitMs) == WAIT_OBJECT_0) return false;
    }
  }

  HANDLE m_abort = nullptr;           // set while stopped or flushing: no sample waits then
  REFERENCE_TIME m_lastStop = 0;      // streaming thread only
  std::atomic<LONGLONG> m_played{0};  // in 100-ns units; written by the streaming thread
};

ClockedRenderer::ClockedRenderer(HRESULT* phr) {
  m_miscFlags = AM_FILTER_MISC_FLAGS_IS_RENDERER;
  AdoptPin(new (std::nothrow) ClockedRendererPin(this, &m_filterLock, phr), phr);
}

double ClockedRenderer::PlayedSeconds() const {
  return m_pin ? static_cast<double>(m_pin->Played()) / kUnitsPerSecond : 0.0;
}

HRESULT CreateClockedRenderer(IBaseFilter** out) { return NewFilter<ClockedRenderer>(out); }
