// The engine on its own for the benchmarks: no filter around it, no interfaces, a
// reference count that never reaches zero; automation only when a factory is given.
#pragma once
#include <windows.h>

#include "engine/AudioTransform.h"

class BareEngine : public CAudioTransform {
public:
  explicit BareEngine(CreateAutomationFn automation = nullptr) : CAudioTransform(&m_hr, automation) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  BOOL STDMETHODCALLTYPE IsIdle() override { return FALSE; }

private:
  HRESULT m_hr = S_OK;
};
