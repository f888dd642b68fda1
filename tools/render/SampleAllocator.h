// An allocator of media samples that synchronises within the process only. The
// system's memory allocator waits on and releases a semaphore for every sample,
// two round trips to the Wine server that cost more than the effect's work on a
// sample; this one takes a slim lock and waits only when every buffer is out.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <vector>

class AudioSample;

class SampleAllocator final : public IMemAllocator {
public:
  SampleAllocator();
  SampleAllocator(const SampleAllocator&) = delete;
  SampleAllocator& operator=(const SampleAllocator&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* request,
                                          ALLOCATOR_PROPERTIES* actual) override;
  HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* props) override;
  HRESULT STDMETHODCALLTYPE Commit() override;
  HRESULT STDMETHODCALLTYPE Decommit() override;
  HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                      REFERENCE_TIME* end, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* sample) override;

  // A sample whose count reached zero comes home.
  void ReturnSample(AudioSample* sample);

  // The SampleAllocator behind an allocator interface, or null for any other allocator
  // (no reference added).
  static SampleAllocator* From(IMemAllocator* allocator);
  // Whether the sample is one of ours showing memory its source lent it rather than its
  // own buffer. The render's source lends only its whole input, which it neither
  // changes after the stream has passed it nor frees before the output file is
  // complete: a sink may write from that memory later instead of copying it.
  bool Lent(IMediaSample* sample);

private:
  ~SampleAllocator();
  void FreeBuffers();

  volatile LONG m_refs = 0;
  SRWLOCK m_lock = SRWLOCK_INIT;
  CONDITION_VARIABLE m_returned = CONDITION_VARIABLE_INIT;
  int m_waiting = 0;  // GetBuffer calls asleep on m_returned
  ALLOCATOR_PROPERTIES m_props = {};
  bool m_committed = false;
  std::vector<AudioSample*> m_samples;  // all of them, owned
  std::vector<AudioSample*> m_free;
  BYTE* m_memory = nullptr;
  SIZE_T m_memoryBytes = 0;
};
