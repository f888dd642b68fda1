#include "kit/EnumMediaTypes.h"

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types,
                                                ULONG* fetched) {
  HRESULT hr = BeginNext(types, count, fetched);
  if (hr != S_OK) return hr;
  ULONG done = 0;
  while (done < count) {
    CMediaType mt;
    if (m_source->GetMediaType(static_cast<int>(m_position), &mt) != S_OK) break;
    AM_MEDIA_TYPE* copy = KitCreateMediaType(mt);
    if (!copy) {
      for (ULONG i = 0; i < done; ++i) KitDeleteMediaType(types[i]);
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
  if (!InSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  while (count > 0) {
    CMediaType mt;
    if (m_source->GetMediaType(static_cast<int>(m_position), &mt) != S_OK) return S_FALSE;
    ++m_position;
    --count;
  }
  return S_OK;
}
