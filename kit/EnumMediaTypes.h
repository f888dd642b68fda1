// IEnumMediaTypes over a kit pin's GetMediaType; hands out CoTaskMemAlloc'd records
// (free them with KitDeleteMediaType or the SDK's DeleteMediaType equivalent).
#pragma once
#include "kit/BasePin.h"

class CEnumMediaTypes : public CUnknown, public IEnumMediaTypes {
public:
  // Holds a reference on the pin (that is, on its filter) for its lifetime.
  CEnumMediaTypes(CBasePin* pin, ULONG position);
  ~CEnumMediaTypes() override;
  KIT_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** out) override;

private:
  CBasePin* m_pin;
  ULONG m_position;
  LONG m_version;
};
