// A recording stand-in for the automation object: it logs every SetParam and every
// capture call in order, and serves envelope values and a changed flag set by the test.
#pragma once
#include <string>
#include <vector>

#include "engine/IAutomation.h"

namespace engine_test {

class FakeAutomation : public IAutomation {
public:
  FakeAutomation();

  IMediaParams* Params() override { return &params_; }
  IMediaParamsUICallback* UICallback() override { return &callback_; }
  HRESULT TestAndClearChanged() override;
  float CurrentValue(int index) override { return values[index]; }
  HRESULT UpdateToPosition(LONGLONG) override { return S_OK; }
  void SetSampleRate(LONG) override {}

  std::vector<std::string> calls;  // "set 2 0", "begin 2", "changed 2 0", "end 2"
  float values[14];                // what CurrentValue reports; SetParam stores here
  bool changed = false;            // consumed by TestAndClearChanged
  LONG references = 1;             // the engine's one reference

  void Log(const char* what, DWORD index, const float* value);

private:
  struct ParamsFace : IMediaParams {
    FakeAutomation* owner;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++owner->references; }
    ULONG STDMETHODCALLTYPE Release() override { return --owner->references; }
    HRESULT STDMETHODCALLTYPE AddEnvelope(DWORD, DWORD, MP_ENVELOPE_SEGMENT*) override {
      return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FlushEnvelope(DWORD, REFERENCE_TIME, REFERENCE_TIME) override {
      return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetParam(DWORD, MP_DATA*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetParam(DWORD index, MP_DATA value) override;
    HRESULT STDMETHODCALLTYPE SetTimeFormat(GUID, MP_TIMEDATA) override { return E_NOTIMPL; }
  };
  struct CallbackFace : IMediaParamsUICallback {
    FakeAutomation* owner;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE ParamsBeginCapture(DWORD* index, DWORD count) override;
    HRESULT STDMETHODCALLTYPE ParamsChanged(DWORD* index, DWORD count, MP_DATA* data) override;
    HRESULT STDMETHODCALLTYPE ParamsEndCapture(DWORD* index, DWORD count) override;
  };
  ParamsFace params_;
  CallbackFace callback_;
};

// The creation function handed to the engine: gives out gFake (or fails with
// gCreateResult) and records the owner it was given.
extern FakeAutomation* gFake;
extern HRESULT gCreateResult;
extern IUnknown* gCreateOwner;
HRESULT CreateFakeAutomation(IUnknown* owner, IAutomation** out);

}  // namespace engine_test
