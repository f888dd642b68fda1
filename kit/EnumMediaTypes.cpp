/*
 * Walks a pin's preferred media types by position, asking the pin for each one when it is needed,
 * so no list is stored here. The pin's type version, noted at construction and again by Reset,
 * guards the walk: Next, Skip and Clone refuse to go on once it differs.
 */
#include "kit/EnumMediaTypes.h"
#include <new>

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin, ULONG position)
    : CUnknown(nullptr), m_pin(pin), m_position(position), m_version(pin->MediaTypeVersion()) {
  m_pin->AddRef();
}

CEnumMediaTypes::~CEnumMediaTypes() { m_pin->Release(); }

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IEnumMediaTypes) return KitGetInterface(static_cast<IEnumMediaTypes*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types,
                                                ULONG* fetched) {
  if (!types) return E_POINTER;
  if (count > 1 && !fetched) return E_INVALIDARG;
  if (fetched) *fetched = 0;
  if (m_version != m_pin->MediaTypeVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
  ULONG done = 0;
  while (done < count) {
    CMediaType mt;
    // The end of the list is the success code VFW_S_NO_MORE_ITEMS, so the test is against S_OK and
    // not FAILED.
    if (m_pin->GetMediaType(static_cast<int>(m_position), &mt) != S_OK) break;
    AM_MEDIA_TYPE* copy = KitCreateMediaType(mt);
    if (!copy) {
      for (ULONG i = 0; i < done; ++i) KitDeleteMediaType(types[i]);
      // Undoes the whole batch: starting at 2 with two types copied, the position goes from 4 back
      // to 2, and *fetched is still 0.
      m_position -= done;
      return E_OUTOFMEMORY;
    }
    types[done++] = copy;
    ++m_position;
  }
  if (fetched) *fetched = done;
  return done == count ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Skip(ULONG count) {
  if (m_version != m_pin->MediaTypeVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
  while (count > 0) {
    CMediaType mt;
    // The pin offers no count, so skipping probes one type at a time. On S_FALSE the position
    // stays at the end.
    if (m_pin->GetMediaType(static_cast<int>(m_position), &mt) != S_OK) return S_FALSE;
    ++m_position;
    --count;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Reset() {
  m_version = m_pin->MediaTypeVersion();
  m_position = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Clone(IEnumMediaTypes** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The clone notes the pin's current version, so copying a stale enumerator would make its old
  // position look valid.
  if (m_version != m_pin->MediaTypeVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
  CEnumMediaTypes* e = new (std::nothrow) CEnumMediaTypes(m_pin, m_position);
  if (!e) return E_OUTOFMEMORY;
  return KitGetInterface(static_cast<IEnumMediaTypes*>(e), reinterpret_cast<void**>(out));
}
