/*
 * Holds the state behind one IMediaSample: a buffer pointer with its sizes, the times, the flags
 * and an optional media type. The setters record a value together with a flag saying it is
 * present, and the getters consult that flag first, so stale numbers are never handed out.
 * Reference counting doesn't delete the object: the last Release passes it to the allocator. Reset
 * and Lend then decide which memory the next holder sees.
 */
#include "tools/render/AudioSample.h"
#include <vfwmsgs.h>
#include "kit/MediaType.h"
#include "tools/render/SampleAllocator.h"

AudioSample::AudioSample(SampleAllocator* allocator, BYTE* buffer, long size)
    : m_allocator(allocator),
      m_ownBuffer(buffer),
      m_ownSize(size),
      m_buffer(buffer),
      m_size(size),
      m_actual(size) {}

AudioSample::~AudioSample() {
  if (m_type) KitDeleteMediaType(m_type);
}

void AudioSample::Reset() {
  m_buffer = m_ownBuffer;
  // Lend may have left a different size here, so both lengths return to that of the sample's own
  // buffer.
  m_size = m_actual = m_ownSize;
  m_hasStart = m_hasEnd = m_hasMediaTime = false;
  m_sync = m_preroll = m_discontinuity = false;
  if (m_type) KitDeleteMediaType(m_type);
  m_type = nullptr;
}

void AudioSample::Lend(BYTE* memory, long size) {
  m_buffer = memory;
  m_size = m_actual = size;
}

HRESULT AudioSample::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IMediaSample) {
    *ppv = static_cast<IMediaSample*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG AudioSample::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

ULONG AudioSample::Release() {
  const LONG refs = InterlockedDecrement(&m_refs);
  // From here the sample may go to another holder, so the result comes from the local count and
  // m_refs isn't read again.
  if (refs == 0) m_allocator->ReturnSample(this);
  return static_cast<ULONG>(refs);
}

HRESULT AudioSample::GetPointer(BYTE** buffer) {
  if (!buffer) return E_POINTER;
  *buffer = m_buffer;
  return S_OK;
}

HRESULT AudioSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  if (!start || !end) return E_POINTER;
  if (!m_hasStart) return VFW_E_SAMPLE_TIME_NOT_SET;
  *start = m_start;
  *end = m_hasEnd ? m_end : m_start + 1;
  // With only a start set, the end is made up as one unit later (start 1000 gives 1001), and the
  // success code tells the caller so.
  return m_hasEnd ? S_OK : VFW_S_NO_STOP_TIME;
}

HRESULT AudioSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  m_hasStart = start != nullptr;
  // An end without a start is ignored; a null start clears both times.
  m_hasEnd = start != nullptr && end != nullptr;
  if (start) m_start = *start;
  if (m_hasEnd) m_end = *end;
  return S_OK;
}

HRESULT AudioSample::SetSyncPoint(BOOL sync) {
  m_sync = sync != FALSE;
  return S_OK;
}

HRESULT AudioSample::SetPreroll(BOOL preroll) {
  m_preroll = preroll != FALSE;
  return S_OK;
}

HRESULT AudioSample::SetActualDataLength(long length) {
  // The limit is the current memory's size, which after Lend is the lent size. Zero is accepted.
  if (length < 0 || length > m_size) return VFW_E_BUFFER_OVERFLOW;
  m_actual = length;
  return S_OK;
}

HRESULT AudioSample::GetMediaType(AM_MEDIA_TYPE** type) {
  if (!type) return E_POINTER;
  *type = nullptr;
  if (!m_type) return S_FALSE;
  *type = KitCreateMediaType(*m_type);
  return *type ? S_OK : E_OUTOFMEMORY;
}

HRESULT AudioSample::SetMediaType(AM_MEDIA_TYPE* type) {
  AM_MEDIA_TYPE* copy = nullptr;
  // Copying before the old type is freed leaves the sample unchanged when memory runs out. A null
  // type just clears it.
  if (type && !(copy = KitCreateMediaType(*type))) return E_OUTOFMEMORY;
  if (m_type) KitDeleteMediaType(m_type);
  m_type = copy;
  return S_OK;
}

HRESULT AudioSample::SetDiscontinuity(BOOL discontinuity) {
  m_discontinuity = discontinuity != FALSE;
  return S_OK;
}

HRESULT AudioSample::GetMediaTime(LONGLONG* start, LONGLONG* end) {
  if (!start || !end) return E_POINTER;
  if (!m_hasMediaTime) return VFW_E_MEDIA_TIME_NOT_SET;
  *start = m_mediaStart;
  *end = m_mediaEnd;
  return S_OK;
}

HRESULT AudioSample::SetMediaTime(LONGLONG* start, LONGLONG* end) {
  m_hasMediaTime = start != nullptr && end != nullptr;
  if (m_hasMediaTime) {
    m_mediaStart = *start;
    m_mediaEnd = *end;
  }
  return S_OK;
}
