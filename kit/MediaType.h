// AM_MEDIA_TYPE helpers. Format blocks and handed-out records use CoTaskMemAlloc.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <vfwmsgs.h>

// A media type that owns its format block (and holds a reference on pUnk).
class CMediaType : public AM_MEDIA_TYPE {
public:
  CMediaType();
  ~CMediaType();
  CMediaType(const CMediaType&) = delete;
  CMediaType& operator=(const CMediaType&) = delete;

  // Deep copy; E_OUTOFMEMORY leaves this type empty.
  HRESULT Set(const AM_MEDIA_TYPE& from);
  void Clear();  // back to the empty type (all GUID_NULL)
  // Replaces the format block with a copy of length bytes; E_OUTOFMEMORY on failure.
  HRESULT SetFormat(const void* format, ULONG length);

  BOOL IsEmpty() const { return majortype == GUID_NULL; }
  // GUID_NULL fields of partial match anything.
  BOOL MatchesPartial(const AM_MEDIA_TYPE& partial) const;
  BOOL IsFullySpecified() const;
  BOOL Equals(const AM_MEDIA_TYPE& other) const;  // GUIDs, flags and format bytes
};

BOOL KitIsPartialMatch(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& partial);
BOOL KitIsFullySpecified(const AM_MEDIA_TYPE& type);
// Deep copy into a caller record (format via CoTaskMemAlloc).
HRESULT KitCopyMediaType(AM_MEDIA_TYPE* to, const AM_MEDIA_TYPE& from);
// Frees the format block and pUnk of a record (not the record).
void KitFreeMediaType(AM_MEDIA_TYPE& type);
// A CoTaskMemAlloc'd deep copy (what enumerators hand out); null when out of memory.
AM_MEDIA_TYPE* KitCreateMediaType(const AM_MEDIA_TYPE& from);
// Frees a record from KitCreateMediaType or from another component's enumerator.
void KitDeleteMediaType(AM_MEDIA_TYPE* type);
