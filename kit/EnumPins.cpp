/*
 * Walks a filter's pins by index and hands each out with a reference. The filter's pin version is
 * noted at construction and by Reset; when it no longer matches, Next, Skip and Clone fail until
 * Reset starts again from the first pin.
 */
#include "kit/EnumPins.h"
#include "kit/BasePin.h"
#include <new>

CEnumPins::CEnumPins(CBaseFilter* filter, ULONG position)
    : CUnknown(nullptr), m_filter(filter), m_position(position), m_version(filter->PinVersion()) {
  m_filter->AddRef();
}

CEnumPins::~CEnumPins() { m_filter->Release(); }

HRESULT STDMETHODCALLTYPE CEnumPins::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IEnumPins) return KitGetInterface(static_cast<IEnumPins*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CEnumPins::Next(ULONG count, IPin** pins, ULONG* fetched) {
  if (!pins) return E_POINTER;
  if (count > 1 && !fetched) return E_INVALIDARG;
  if (fetched) *fetched = 0;
  if (m_version != m_filter->PinVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
  ULONG done = 0;
  int total = m_filter->GetPinCount();
  while (done < count && m_position < static_cast<ULONG>(total)) {
    // The position advances even for a null pin, which is passed over without using an output
    // slot: for A, null, B and a count of 2, the caller gets A and B and the position ends at 3.
    CBasePin* pin = m_filter->GetPin(static_cast<int>(m_position++));
    if (!pin) continue;
    pins[done] = pin;
    pin->AddRef();
    ++done;
  }
  if (fetched) *fetched = done;
  return done == count ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Skip(ULONG count) {
  if (m_version != m_filter->PinVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
  ULONG total = static_cast<ULONG>(m_filter->GetPinCount());
  // The position is capped at total so the unsigned subtraction can't wrap. With 3 pins and
  // position 1, two remain: skipping 2 succeeds, skipping 3 stops at the end with S_FALSE.
  if (count > total - (m_position < total ? m_position : total)) {
    m_position = total;
    return S_FALSE;
  }
  m_position += count;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Reset() {
  m_version = m_filter->PinVersion();
  m_position = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Clone(IEnumPins** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (m_version != m_filter->PinVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
  CEnumPins* e = new (std::nothrow) CEnumPins(m_filter, m_position);
  if (!e) return E_OUTOFMEMORY;
  return KitGetInterface(static_cast<IEnumPins*>(e), reinterpret_cast<void**>(out));
}
