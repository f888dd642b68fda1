// IEnumPins over a kit filter's pins; out of sync (VFW_E_ENUM_OUT_OF_SYNC) once the
// filter's pin version changes, until Reset.
#pragma once
#include "kit/BaseFilter.h"

class CEnumPins : public CUnknown, public IEnumPins {
public:
  // Holds a reference on the filter for its lifetime.
  CEnumPins(CBaseFilter* filter, ULONG position);
  ~CEnumPins() override;
  KIT_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumPins** out) override;

private:
  CBaseFilter* m_filter;
  ULONG m_position;
  LONG m_version;
};
