/*
 * Copies, frees and compares AM_MEDIA_TYPE records, each owning its format block and a reference
 * on pUnk. The free functions hold most of the logic, and CMediaType wraps them so that its
 * destructor gives both back. KitFreeMediaType clears what it releases, so a second call on the
 * same record does nothing.
 */
#include "kit/MediaType.h"
#include <cstring>

namespace {
void ZeroType(AM_MEDIA_TYPE& t) { std::memset(&t, 0, sizeof(t)); }
}  // namespace

void KitFreeMediaType(AM_MEDIA_TYPE& type) {
  if (type.pbFormat) CoTaskMemFree(type.pbFormat);
  type.pbFormat = nullptr;
  type.cbFormat = 0;
  if (type.pUnk) type.pUnk->Release();
  type.pUnk = nullptr;
}

// Whatever *to held is overwritten without being released, so pass a fresh or already freed
// record.
HRESULT KitCopyMediaType(AM_MEDIA_TYPE* to, const AM_MEDIA_TYPE& from) {
  if (!to) return E_POINTER;
  *to = from;
  // The assignment copied from's block pointer; dropping it keeps the two records from owning the
  // same memory. If from has cbFormat 40 but a null pbFormat, the copy ends with cbFormat 0.
  to->pbFormat = nullptr;
  to->cbFormat = 0;
  if (from.cbFormat && from.pbFormat) {
    to->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(from.cbFormat));
    if (!to->pbFormat) {
      // Also drops the copied pUnk, which has had no AddRef yet and so must not be released.
      ZeroType(*to);
      return E_OUTOFMEMORY;
    }
    std::memcpy(to->pbFormat, from.pbFormat, from.cbFormat);
    to->cbFormat = from.cbFormat;
  }
  if (to->pUnk) to->pUnk->AddRef();
  return S_OK;
}

AM_MEDIA_TYPE* KitCreateMediaType(const AM_MEDIA_TYPE& from) {
  auto* t = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!t) return nullptr;
  if (FAILED(KitCopyMediaType(t, from))) {
    CoTaskMemFree(t);
    return nullptr;
  }
  return t;
}

void KitDeleteMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return;
  KitFreeMediaType(*type);
  CoTaskMemFree(type);
}

BOOL KitIsPartialMatch(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& partial) {
  if (partial.majortype != GUID_NULL && partial.majortype != type.majortype) return FALSE;
  if (partial.subtype != GUID_NULL && partial.subtype != type.subtype) return FALSE;
  // Format bytes count only when partial names a formattype; with GUID_NULL there, its block is
  // ignored.
  if (partial.formattype != GUID_NULL) {
    if (partial.formattype != type.formattype) return FALSE;
    if (partial.cbFormat != type.cbFormat) return FALSE;
    if (partial.cbFormat && std::memcmp(partial.pbFormat, type.pbFormat, partial.cbFormat) != 0)
      return FALSE;
  }
  return TRUE;
}

BOOL KitIsFullySpecified(const AM_MEDIA_TYPE& type) {
  return type.majortype != GUID_NULL && type.subtype != GUID_NULL && type.formattype != GUID_NULL;
}

CMediaType::CMediaType() { ZeroType(*this); }

CMediaType::~CMediaType() { KitFreeMediaType(*this); }

void CMediaType::Clear() {
  KitFreeMediaType(*this);
  ZeroType(*this);
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& from) {
  if (&from == static_cast<AM_MEDIA_TYPE*>(this)) return S_OK;
  // Copying before freeing keeps from readable even if it shares this object's format block.
  AM_MEDIA_TYPE copy;
  HRESULT hr = KitCopyMediaType(&copy, from);
  KitFreeMediaType(*this);
  if (FAILED(hr)) {
    ZeroType(*this);
    return hr;
  }
  *static_cast<AM_MEDIA_TYPE*>(this) = copy;
  return S_OK;
}

HRESULT CMediaType::SetFormat(const void* format, ULONG length) {
  BYTE* block = nullptr;
  // The new block is filled before the old one goes, so format may point into the current block,
  // and a failed allocation changes nothing. Length 0 leaves no block.
  if (length) {
    block = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!block) return E_OUTOFMEMORY;
    std::memcpy(block, format, length);
  }
  if (pbFormat) CoTaskMemFree(pbFormat);
  pbFormat = block;
  cbFormat = length;
  return S_OK;
}

BOOL CMediaType::MatchesPartial(const AM_MEDIA_TYPE& partial) const {
  return KitIsPartialMatch(*this, partial);
}

BOOL CMediaType::IsFullySpecified() const { return KitIsFullySpecified(*this); }

BOOL CMediaType::Equals(const AM_MEDIA_TYPE& other) const {
  return majortype == other.majortype && subtype == other.subtype &&
         formattype == other.formattype && bFixedSizeSamples == other.bFixedSizeSamples &&
         bTemporalCompression == other.bTemporalCompression && lSampleSize == other.lSampleSize &&
         cbFormat == other.cbFormat &&
         (cbFormat == 0 || std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0);
}
