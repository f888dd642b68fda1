// Whether the system's filter mapper lists kv:Wahwah for an input or output pin of a
// major type, at a merit threshold that includes MERIT_DO_NOT_USE. COM must be initialised.
#pragma once
#include <dshow.h>
#include "kvGuids.h"

// Asks the mapper for filters that accept the type on an input pin, or offer it on an output pin,
// and looks for the effect's CLSID among them. A failed COM call gives false, the same as not
// found.
inline bool MapperFinds(bool onInput, const GUID& major) {
  IFilterMapper2* mapper = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFilterMapper2, reinterpret_cast<void**>(&mapper))))
    return false;
  // One pair of major type and subtype; with exact matching off, GUID_NULL lets any subtype match.
  const GUID types[2] = {major, GUID_NULL};
  IEnumMoniker* found = nullptr;
  HRESULT hr =
      mapper->EnumMatchingFilters(&found, 0, FALSE, MERIT_DO_NOT_USE, onInput, onInput ? 1 : 0,
                                  onInput ? types : nullptr, nullptr, nullptr, FALSE, !onInput,
                                  onInput ? 0 : 1, onInput ? nullptr : types, nullptr, nullptr);
  mapper->Release();
  bool ours = false;
  IMoniker* moniker = nullptr;
  // The hr test comes first because found may be null on failure; ours is tested before Next so
  // that no moniker is fetched and left unreleased.
  while (SUCCEEDED(hr) && !ours && found->Next(1, &moniker, nullptr) == S_OK) {
    IPropertyBag* bag = nullptr;
    if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                         reinterpret_cast<void**>(&bag)))) {
      VARIANT v;
      VariantInit(&v);
      CLSID clsid = {};
      if (SUCCEEDED(bag->Read(L"CLSID", &v, nullptr)) && v.vt == VT_BSTR &&
          SUCCEEDED(CLSIDFromString(v.bstrVal, &clsid)))
        ours = clsid == CLSID_kvWahwah;
      VariantClear(&v);
      bag->Release();
    }
    moniker->Release();
  }
  if (found) found->Release();
  return ours;
}
