// The engine as the filter holds it: a concrete CAudioTransform with a trivial
// IUnknown and IsIdle (the one stand-in engine of the tests and benchmarks), plus small
// helpers shared by the engine tests.
#pragma once
#include <windows.h>
#include <mmreg.h>

#include "engine/AudioTransform.h"
#include "tests/support/WaveFormat.h"

namespace engine_test {

struct CreationResult {
  HRESULT hr = S_OK;
};

// CreationResult comes first so its result exists before the engine's constructor runs.
class TestEngine : public CreationResult, public CAudioTransform {
public:
  explicit TestEngine(CreateAutomationFn create = nullptr) : CAudioTransform(&hr, create) {}
  TestEngine(HRESULT initial, CreateAutomationFn create)
      : CreationResult{initial}, CAudioTransform(&hr, create) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    if (out != nullptr) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  BOOL STDMETHODCALLTYPE IsIdle() override { return TRUE; }
};

inline WAVEFORMATEX MakeFormat(WORD tag, WORD channels, DWORD rate, WORD bits) {
  return MakeWaveFormat(tag, channels, rate, bits);
}

// The values a new filter applies, in index order.
constexpr int kCreationValues[14] = {1,   50,  784, 74,  -11,  2020, 25,
                                     -20, 120, 200, 300, -200, 120,  100};

inline ParamBlock BlockOf(const int (&v)[14]) {
  ParamBlock b;
  for (int i = 0; i < 14; ++i) b.v[i] = v[i];
  return b;
}

}  // namespace engine_test
