// The engine on its own for the benchmarks: no filter around it, no interfaces, a
// reference count that never reaches zero; automation only when a factory is given.
#pragma once
#include <windows.h>

#include "engine/AudioTransform.h"

// The creation result is a base that comes first, so it exists before the engine's
// constructor writes to it (as tests/support/TestEngine.h does).
struct BareEngineResult {
  HRESULT hr = S_OK;
};

class BareEngine : public BareEngineResult, public CAudioTransform {
public:
  explicit BareEngine(CreateAutomationFn automation = nullptr) : CAudioTransform(&hr, automation) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  BOOL STDMETHODCALLTYPE IsIdle() override { return FALSE; }
};
