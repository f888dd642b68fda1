// Interfaces that hosts define and the platform headers lack.
#pragma once
#include <windows.h>
#include <unknwn.h>
#include <medparam.h>

// Callers reach each method by its vtable slot, so the order and signatures are a binary contract
// and must not change.
struct IMediaParamsUICallback : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE ParamsBeginCapture(DWORD* aIndex, DWORD cPoints) = 0;
  virtual HRESULT STDMETHODCALLTYPE ParamsChanged(DWORD* aIndex, DWORD cPoints,
                                                  MP_DATA* paData) = 0;
  virtual HRESULT STDMETHODCALLTYPE ParamsEndCapture(DWORD* aIndex, DWORD cPoints) = 0;
};

// SetUICallback comes right after the three IUnknown methods, which makes it the fourth slot.
struct IMediaParamsSetUICallback : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetUICallback(IMediaParamsUICallback* pICallback) = 0;
};

// The three methods take slots 3 to 5, after IUnknown's 0 to 2.
struct IStaticFilterPreset : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetPresetCount(ULONG* pCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPresetName(ULONG index, WCHAR* name, int cchName) = 0;
  virtual HRESULT STDMETHODCALLTYPE ApplyPreset(ULONG index) = 0;
};
