// The kit's base filter: IBaseFilter (with IMediaFilter and IPersist), IAMovieSetup and,
// when a derived class sets m_miscFlags, IAMFilterMiscFlags. It keeps the state, the
// reference clock, the graph it joined and its name, and enumerates the derived class's
// pins. A concrete filter supplies GetPinCount/GetPin and, for registration, GetSetupData.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <vfwmsgs.h>
#include <evcode.h>
#include "kit/CritSec.h"
#include "kit/Unknown.h"
#include "kit/ClassFactory.h"

class CBasePin;

class CBaseFilter : public CUnknown,
                    public IBaseFilter,
                    public IAMovieSetup,
                    public IAMFilterMiscFlags {
public:
  // lock: the filter lock (owned by the derived class); it guards state and connections.
  CBaseFilter(IUnknown* outer, CCritSec* lock, REFCLSID clsid);
  ~CBaseFilter() override;

  KIT_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // IPersist
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  // IMediaFilter: the state rules of every kit filter. Pause from stopped runs
  // InitStreaming, then activates every connected pin (Active); a failure of either
  // leaves the filter stopped (CleanupStreaming undoes a successful InitStreaming). Run
  // from stopped pauses first and then calls each connected pin's Run hook with the start
  // time. Stop deactivates the connected input pins first, so that they refuse new
  // samples, then, under StreamingLock, the output pins and CleanupStreaming; it returns
  // the first failure of these.
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
  HRESULT STDMETHODCALLTYPE GetState(DWORD timeoutMs, FILTER_STATE* state) override;
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override;
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override;
  // IBaseFilter
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** out) override;
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** out) override;
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* info) override;
  // IAMovieSetup: the filter mapper steps with GetSetupData (E_FAIL without it).
  HRESULT STDMETHODCALLTYPE Register() override;
  HRESULT STDMETHODCALLTYPE Unregister() override;
  // IAMFilterMiscFlags (answered only when m_miscFlags is non-zero; a sink that ends a
  // graph sets AM_FILTER_MISC_FLAGS_IS_RENDERER so the graph waits for its EC_COMPLETE).
  ULONG STDMETHODCALLTYPE GetMiscFlags() override { return m_miscFlags; }

  // Hooks of a concrete filter. Pins are owned by the filter; GetPin returns no reference.
  virtual int GetPinCount() = 0;
  virtual CBasePin* GetPin(int index) = 0;
  virtual const KitFilterSetup* GetSetupData() { return nullptr; }
  // State hooks, called with the filter lock and StreamingLock held: InitStreaming on
  // the way from stopped to paused before any pin is active, CleanupStreaming on the way
  // back after every pin is inactive.
  virtual HRESULT InitStreaming() { return S_OK; }
  virtual HRESULT CleanupStreaming() { return S_OK; }
  // The lock a streaming thread holds while a sample is inside the filter, or null. Stop
  // takes it after the input pins refuse new samples, so it waits for the one inside.
  virtual CCritSec* StreamingLock() { return nullptr; }

  // For pins and derived classes.
  CCritSec* FilterLock() const { return m_lock; }
  FILTER_STATE State() const { return m_state; }
  BOOL IsStopped() const { return m_state == State_Stopped; }
  BOOL IsActive() const { return m_state != State_Stopped; }
  REFERENCE_TIME StartTime() const { return m_start; }
  IReferenceClock* Clock() const { return m_clock; }  // no reference added
  IFilterGraph* Graph() const { return m_graph; }     // no reference held (the graph owns us)
  // Stream time = clock time − start time; VFW_E_NO_CLOCK without a clock.
  HRESULT StreamTime(REFERENCE_TIME* now);
  // Posts an event to the graph (IMediaEventSink::Notify); S_FALSE outside a graph.
  // For EC_COMPLETE pass this filter's IBaseFilter as param2 (see NotifyComplete).
  HRESULT NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2);
  HRESULT NotifyComplete(HRESULT status);
  // Enumerators go out of sync when the set of pins changes.
  LONG PinVersion() const { return m_pinVersion; }
  void IncrementPinVersion() { InterlockedIncrement(&m_pinVersion); }

protected:
  CCritSec* m_lock;
  FILTER_STATE m_state = State_Stopped;
  REFERENCE_TIME m_start = 0;
  IReferenceClock* m_clock = nullptr;  // one reference held
  DWORD m_miscFlags = 0;

private:
  // Active or Inactive on every connected pin of the direction; the first failure.
  HRESULT SetPinsActive(PIN_DIRECTION direction, bool active);

  CLSID m_clsid;
  IFilterGraph* m_graph = nullptr;
  IMediaEventSink* m_sink = nullptr;  // no reference held, like m_graph
  WCHAR m_name[MAX_FILTER_NAME] = {};
  volatile LONG m_pinVersion = 1;
};
