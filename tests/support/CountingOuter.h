// A controlling object for aggregation tests: it counts its own references and hands
// every interface but IUnknown to the inner object's non-delegating IUnknown.
#pragma once
#include <windows.h>
#include <unknwn.h>

class CountingOuter : public IUnknown {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    return inner->QueryInterface(riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
  ULONG STDMETHODCALLTYPE Release() override { return --count; }
  IUnknown* inner = nullptr;  // the inner object's non-delegating face
  ULONG count = 1;
};
