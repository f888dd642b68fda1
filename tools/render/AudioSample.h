// A media sample of SampleAllocator: a buffer and its properties. Its reference
// count belongs to the holder; when it drops to zero the sample returns to its
// allocator, which it keeps alive while it is out.
#pragma once
#include <windows.h>
#include <strmif.h>

class SampleAllocator;

class AudioSample final : public IMediaSample {
public:
  AudioSample(SampleAllocator* allocator, BYTE* buffer, long size);
  ~AudioSample();
  AudioSample(const AudioSample&) = delete;
  AudioSample& operator=(const AudioSample&) = delete;

  // Clears every property for the next holder (the allocator calls it), and points
  // the sample at its own buffer again.
  void Reset();
  // Points the sample at memory of its holder's, which must stay valid until the
  // sample comes home: a source can hand on its data without copying it into a buffer.
  void Lend(BYTE* memory, long size);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetPointer(BYTE** buffer) override;
  long STDMETHODCALLTYPE GetSize() override { return m_size; }
  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  HRESULT STDMETHODCALLTYPE IsSyncPoint() override { return m_sync ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL sync) override;
  HRESULT STDMETHODCALLTYPE IsPreroll() override { return m_preroll ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetPreroll(BOOL preroll) override;
  long STDMETHODCALLTYPE GetActualDataLength() override { return m_actual; }
  HRESULT STDMETHODCALLTYPE SetActualDataLength(long length) override;
  HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** type) override;
  HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE IsDiscontinuity() override { return m_discontinuity ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL discontinuity) override;
  HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG* start, LONGLONG* end) override;
  HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG* start, LONGLONG* end) override;

private:
  SampleAllocator* m_allocator;  // no reference: the allocator owns the sample
  BYTE* const m_ownBuffer;
  const long m_ownSize;
  BYTE* m_buffer;
  long m_size;
  volatile LONG m_refs = 0;
  long m_actual = 0;
  REFERENCE_TIME m_start = 0, m_end = 0;
  LONGLONG m_mediaStart = 0, m_mediaEnd = 0;
  bool m_hasStart = false, m_hasEnd = false, m_hasMediaTime = false;
  bool m_sync = false, m_preroll = false, m_discontinuity = false;
  AM_MEDIA_TYPE* m_type = nullptr;
};
