// Base of the tools' own filters, which have one pin each: it owns the filter lock and
// the pin, and answers the filter's pin hooks. The filters are never registered;
// GUID_NULL names them.
#pragma once
#include <windows.h>
#include <strmif.h>
#include "kit/BaseFilter.h"

template <class Pin>
class OnePinFilter : public CBaseFilter {
public:
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int index) override { return index == 0 ? m_pin : nullptr; }

protected:
  OnePinFilter() : CBaseFilter(nullptr, &m_filterLock, GUID_NULL) {}
  ~OnePinFilter() override { delete m_pin; }

  // Takes the pin the derived constructor made (with new (std::nothrow), on m_filterLock);
  // null leaves E_OUTOFMEMORY in *phr unless a failure is there already.
  void AdoptPin(Pin* pin, HRESULT* phr) {
    m_pin = pin;
    if (!m_pin && SUCCEEDED(*phr)) *phr = E_OUTOFMEMORY;
  }

  CCritSec m_filterLock;
  Pin* m_pin = nullptr;
};
