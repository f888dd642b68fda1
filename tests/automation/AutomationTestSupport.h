// Fakes around the automation object: the filter that owns it and a host's callback.
#pragma once
#include <windows.h>

#include <cstring>
#include <vector>

#include "HostInterfaces.h"
#include "engine/AudioTransform.h"
#include "host/automation/MediaParams.h"
#include "kvGuids.h"
#include "tests/support/WaveFormat.h"

// One of the four automation faces of mp (none while mp is null), as the filter hands
// them out.
inline HRESULT QueryAutomationFace(CMediaParams* mp, REFIID riid, void** ppv) {
  *ppv = nullptr;
  if (mp == nullptr) return E_NOINTERFACE;
  return mp->Face(riid, ppv);
}

// Routes the four automation faces back to the automation object, as the filter does,
// and answers nothing else.
class FakeOwner : public IUnknown {
public:
  CMediaParams* automation = nullptr;
  int queries = 0;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    ++queries;
    return QueryAutomationFace(automation, riid, ppv);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
};

// Records what the host's callback is told and answers with a chosen result.
class FakeHostCallback : public IMediaParamsUICallback {
public:
  LONG refs = 1;  // the test's own reference
  HRESULT result = S_OK;
  int begins = 0, changes = 0, ends = 0;
  std::vector<DWORD> lastIndexes;
  std::vector<MP_DATA> lastValues;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, __uuidof(IUnknown)) && !IsEqualIID(riid, IID_IMediaParamsUICallback))
      return E_NOINTERFACE;
    *ppv = this;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }

  STDMETHODIMP ParamsBeginCapture(DWORD* indexes, DWORD count) override {
    ++begins;
    Keep(indexes, count, nullptr);
    return result;
  }
  STDMETHODIMP ParamsChanged(DWORD* indexes, DWORD count, MP_DATA* values) override {
    ++changes;
    Keep(indexes, count, values);
    return result;
  }
  STDMETHODIMP ParamsEndCapture(DWORD* indexes, DWORD count) override {
    ++ends;
    Keep(indexes, count, nullptr);
    return result;
  }

private:
  void Keep(const DWORD* indexes, DWORD count, const MP_DATA* values) {
    lastIndexes.assign(indexes, indexes + count);
    lastValues.clear();
    if (values != nullptr) lastValues.assign(values, values + count);
  }
};

// The smallest filter around the engine: it answers IUnknown for the engine and routes
// the automation faces to the automation object, as the real filter does.
class TestFilter : public CAudioTransform {
public:
  explicit TestFilter(HRESULT* hr) : CAudioTransform(hr, CreateMediaParams) {}

  CMediaParams* MediaParams() const { return static_cast<CMediaParams*>(Automation()); }

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualIID(riid, __uuidof(IUnknown)) || IsEqualIID(riid, IID_IQvPlugInProp)) {
      *ppv = static_cast<IQvPlugInProp*>(this);
      AddRef();
      return S_OK;
    }
    return QueryAutomationFace(MediaParams(), riid, ppv);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
  STDMETHODIMP_(ULONG) Release() override {
    return static_cast<ULONG>(InterlockedDecrement(&refs));
  }
  BOOL STDMETHODCALLTYPE IsIdle() override { return FALSE; }

  volatile LONG refs = 1;
};

// 44 100 Hz stereo float, as the filter hands the engine.
inline WAVEFORMATEX FloatStereo44100() {
  return MakeWaveFormat(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32);
}
