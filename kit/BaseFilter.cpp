/*
 * Carries a DirectShow filter through its stop, pause and run states and handles its pins, clock,
 * graph membership and registration. Run from the stopped state goes through Pause, which prepares
 * streaming and then activates input pins before output pins; Stop deactivates them in the same
 * order and then cleans up. State changes hold the filter lock and, where streaming is started or
 * torn down, take the optional streaming lock after it. The clock is held by reference, while the
 * graph and its event sink are not.
 */
#include "kit/BaseFilter.h"
#include "kit/BasePin.h"
#include "kit/EnumPins.h"
#include "kit/Registration.h"
#include <cwchar>
#include <new>

// The lock is only borrowed, so it must outlive the filter.
CBaseFilter::CBaseFilter(IUnknown* outer, CCritSec* lock, REFCLSID clsid)
    : CUnknown(outer), m_lock(lock), m_clsid(clsid) {}

CBaseFilter::~CBaseFilter() {
  if (m_clock) m_clock->Release();
}

HRESULT STDMETHODCALLTYPE CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // IBaseFilter derives from IMediaFilter, which derives from IPersist, so one pointer serves all
  // three.
  if (riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist)
    return KitGetInterface(static_cast<IBaseFilter*>(this), ppv);
  if (riid == IID_IAMovieSetup) return KitGetInterface(static_cast<IAMovieSetup*>(this), ppv);
  // Offered only when m_miscFlags is nonzero; otherwise the query falls through to CUnknown.
  if (riid == IID_IAMFilterMiscFlags && m_miscFlags)
    return KitGetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CBaseFilter::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = m_clsid;
  return S_OK;
}

namespace {

// Holds a lock that a filter may not have.
class OptionalLock {
public:
  explicit OptionalLock(CCritSec* lock) : m_lock(lock) {
    if (m_lock) m_lock->Lock();
  }
  ~OptionalLock() {
    if (m_lock) m_lock->Unlock();
  }
  // A copy would unlock the same lock twice.
  OptionalLock(const OptionalLock&) = delete;
  OptionalLock& operator=(const OptionalLock&) = delete;

private:
  CCritSec* m_lock;
};

// Later failures do not replace the first, and success codes such as S_FALSE are not passed on.
void KeepFirstFailure(HRESULT* result, HRESULT hr) {
  if (FAILED(hr) && SUCCEEDED(*result)) *result = hr;
}

}  // namespace

HRESULT CBaseFilter::SetPinsActive(PIN_DIRECTION direction, bool active) {
  HRESULT result = S_OK;
  for (int i = 0, n = GetPinCount(); i < n; ++i) {
    CBasePin* pin = GetPin(i);
    // Unconnected pins are left out of both activation and deactivation.
    if (!pin || !pin->IsConnected() || pin->Direction() != direction) continue;
    KeepFirstFailure(&result, active ? pin->Active() : pin->Inactive());
    // Activation ends at the first failure, but deactivation continues so that one failing pin
    // does not leave the rest active.
    if (active && FAILED(result)) break;
  }
  return result;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Stop() {
  CAutoLock lock(m_lock);
  if (m_state == State_Stopped) return S_OK;
  // Runs before the streaming lock is taken; waiting for the lock first would hold this up for as
  // long as a streaming thread kept it.
  HRESULT result = SetPinsActive(PINDIR_INPUT, false);
  {
    const OptionalLock streaming(StreamingLock());
    KeepFirstFailure(&result, SetPinsActive(PINDIR_OUTPUT, false));
    KeepFirstFailure(&result, CleanupStreaming());
  }
  // The filter counts as stopped even if a step failed; the caller gets the first failure, and
  // another Stop returns S_OK at once.
  m_state = State_Stopped;
  return result;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Pause() {
  CAutoLock lock(m_lock);
  // Coming from the running state, only m_state changes; the pins are already active.
  if (m_state == State_Stopped) {
    const OptionalLock streaming(StreamingLock());
    // Comes before the pins, so a failure here returns with none of them activated.
    HRESULT hr = InitStreaming();
    if (FAILED(hr)) return hr;
    hr = SetPinsActive(PINDIR_INPUT, true);
    if (SUCCEEDED(hr)) hr = SetPinsActive(PINDIR_OUTPUT, true);
    if (FAILED(hr)) {
      // Balances InitStreaming; m_state is still State_Stopped, so a later Pause starts from the
      // beginning.
      CleanupStreaming();
      return hr;
    }
  }
  m_state = State_Paused;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Run(REFERENCE_TIME start) {
  CAutoLock lock(m_lock);
  // Stored before any pin runs, so StreamTime already counts from the new start.
  m_start = start;
  if (m_state == State_Stopped) {
    // Pause takes the filter lock again on this thread, so the lock has to be re-entrant.
    HRESULT hr = Pause();  // the derived class's Pause: it may start streaming
    if (FAILED(hr)) return hr;
  }
  // A Run while already running only updates the start time; the pins are not told again.
  if (m_state != State_Running) {
    for (int i = 0, n = GetPinCount(); i < n; ++i) {
      CBasePin* pin = GetPin(i);
      if (pin && pin->IsConnected()) {
        HRESULT hr = pin->Run(start);
        if (FAILED(hr)) return hr;
      }
    }
  }
  m_state = State_Running;
  return S_OK;
}

// Answers at once with the current state; the timeout plays no part.
HRESULT STDMETHODCALLTYPE CBaseFilter::GetState(DWORD timeoutMs, FILTER_STATE* state) {
  (void)timeoutMs;
  if (!state) return E_POINTER;
  *state = m_state;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::SetSyncSource(IReferenceClock* clock) {
  CAutoLock lock(m_lock);
  // AddRef comes before Release, so setting the same clock again cannot destroy it in between.
  if (clock) clock->AddRef();
  if (m_clock) m_clock->Release();
  m_clock = clock;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::GetSyncSource(IReferenceClock** clock) {
  if (!clock) return E_POINTER;
  CAutoLock lock(m_lock);
  *clock = m_clock;
  // The caller owns this reference. Without a clock the call still succeeds and hands back null.
  if (m_clock) m_clock->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::EnumPins(IEnumPins** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CEnumPins* e = new (std::nothrow) CEnumPins(this, 0);
  if (!e) return E_OUTOFMEMORY;
  return KitGetInterface(static_cast<IEnumPins*>(e), reinterpret_cast<void**>(out));
}

HRESULT STDMETHODCALLTYPE CBaseFilter::FindPin(LPCWSTR id, IPin** out) {
  if (!id || !out) return E_POINTER;
  *out = nullptr;
  CAutoLock lock(m_lock);
  for (int i = 0, n = GetPinCount(); i < n; ++i) {
    CBasePin* pin = GetPin(i);
    // A pin's id is its name, compared case-sensitively.
    if (pin && std::wcscmp(pin->Name(), id) == 0)
      return KitGetInterface(static_cast<IPin*>(pin), reinterpret_cast<void**>(out));
  }
  return VFW_E_NOT_FOUND;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  CAutoLock lock(m_lock);
  std::wcsncpy(info->achName, m_name, MAX_FILTER_NAME - 1);
  // wcsncpy adds no terminator when the name fills the buffer.
  info->achName[MAX_FILTER_NAME - 1] = 0;
  info->pGraph = m_graph;
  // The caller must release the graph it receives here.
  if (m_graph) m_graph->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  CAutoLock lock(m_lock);
  // Stored without a reference, since the graph holds its filters. A null graph means leaving,
  // which also clears the sink and the name.
  m_graph = graph;
  m_sink = nullptr;
  if (graph) {
    IMediaEventSink* sink = nullptr;
    if (SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)))) {
      m_sink = sink;
      sink->Release();  // the graph outlives our membership; holding it would make a cycle
    }
  }
  m_name[0] = 0;
  if (graph && name) {
    std::wcsncpy(m_name, name, MAX_FILTER_NAME - 1);
    m_name[MAX_FILTER_NAME - 1] = 0;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::QueryVendorInfo(LPWSTR* info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Register() {
  // A filter without setup data cannot be registered and gives E_FAIL.
  const KitFilterSetup* setup = GetSetupData();
  if (!setup) return E_FAIL;
  return KitMapperRegister(setup, TRUE);
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Unregister() {
  const KitFilterSetup* setup = GetSetupData();
  if (!setup) return E_FAIL;
  return KitMapperRegister(setup, FALSE);
}

// Time since the start passed to Run: clock 30 000 000 with start 20 000 000 gives 10 000 000, one
// second. The result is negative before the start.
HRESULT CBaseFilter::StreamTime(REFERENCE_TIME* now) {
  if (!now) return E_POINTER;
  if (!m_clock) return VFW_E_NO_CLOCK;
  REFERENCE_TIME t = 0;
  HRESULT hr = m_clock->GetTime(&t);
  if (FAILED(hr)) return hr;
  *now = t - m_start;
  return S_OK;
}

HRESULT CBaseFilter::NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2) {
  IMediaEventSink* sink = m_sink;
  // S_FALSE tells the caller that no sink was there to receive the event.
  if (!sink) return S_FALSE;
  return sink->Notify(code, param1, param2);
}

// Sends the status and this filter's IBaseFilter pointer as the event's two parameters.
HRESULT CBaseFilter::NotifyComplete(HRESULT status) {
  return NotifyEvent(EC_COMPLETE, status,
                     reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
}
