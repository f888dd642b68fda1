// IEnumPins over a kit filter's pins; out of sync (VFW_E_ENUM_OUT_OF_SYNC) once the
// filter's pin version changes, until Reset.
#pragma once
#include "kit/BaseFilter.h"
#include "kit/EnumBase.h"

class CEnumPins : public CEnumBase<CEnumPins, IEnumPins, CBaseFilter> {
public:
  // Holds a reference on the filter for its lifetime.
  CEnumPins(CBaseFilter* filter, ULONG position) : CEnumBase(filter, position) {}
  static LONG Version(CBaseFilter* filter) { return filter->PinVersion(); }

  HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
};
