#include "kit/EnumPins.h"
#include "kit/BasePin.h"

HRESULT STDMETHODCALLTYPE CEnumPins::Next(ULONG count, IPin** pins, ULONG* fetched) {
  HRESULT hr = BeginNext(pins, count, fetched);
  if (hr != S_OK) return hr;
  ULONG done = 0;
  int total = m_source->GetPinCount();
  while (done < count && m_position < static_cast<ULONG>(total)) {
    CBasePin* pin = m_source->GetPin(static_cast<int>(m_position++));
    if (!pin) continue;
    pins[done] = pin;
    pin->AddRef();
    ++done;
  }
  if (fetched) *fetched = done;
  return done == count ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Skip(ULONG count) {
  if (!InSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  ULONG total = static_cast<ULONG>(m_source->GetPinCount());
  if (count > total - (m_position < total ? m_position : total)) {
    m_position = total;
    return S_FALSE;
  }
  m_position += count;
  return S_OK;
}
