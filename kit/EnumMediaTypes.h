// IEnumMediaTypes over a kit pin's GetMediaType; hands out CoTaskMemAlloc'd records
// (free them with KitDeleteMediaType or the SDK's DeleteMediaType equivalent).
#pragma once
#include "kit/BasePin.h"
#include "kit/EnumBase.h"

class CEnumMediaTypes : public CEnumBase<CEnumMediaTypes, IEnumMediaTypes, CBasePin> {
public:
  // Holds a reference on the pin (that is, on its filter) for its lifetime.
  CEnumMediaTypes(CBasePin* pin, ULONG position) : CEnumBase(pin, position) {}
  static LONG Version(CBasePin* pin) { return pin->MediaTypeVersion(); }

  HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
};
