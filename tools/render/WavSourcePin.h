// The source's output pin and its streaming thread. The first media sample is a
// discontinuity starting at time 0; every sample carries the start and stop time of
// its frames; the stream ends with EndOfStream.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <thread>
#include "kit/OutputPin.h"
#include "tools/render/AudioFormat.h"

class WavSourcePin : public CBaseOutputPin {
public:
  // spendable: null, or data itself when the media samples may be the data (see
  // CreateSpendingWavSourceFilter).
  WavSourcePin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr, const AudioFormat& format,
               const unsigned char* data, unsigned char* spendable, uint64_t frames,
               uint32_t framesPerSample);
  ~WavSourcePin() override;

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  // Always the in-process SampleAllocator (the effect passes it on to the writer).
  HRESULT DecideAllocator(IMemInputPin* peer, IMemAllocator** allocator) override;
  HRESULT Active() override;
  HRESULT Inactive() override;
  HRESULT Run(REFERENCE_TIME start) override;

private:
  // A thread for the next run, waiting for it; false when none can be had.
  bool StartThread();
  void Stream();
  // S_OK to go on; S_FALSE when told to stop; an error ends the stream.
  HRESULT DeliverOne(uint64_t position, uint32_t count);
  REFERENCE_TIME TimeOf(uint64_t frame) const;

  AudioFormat m_format;
  const unsigned char* m_data;
  unsigned char* m_spendable;
  bool m_ownAllocator = false;  // the stream's samples are SampleAllocator's, which can lend
  uint64_t m_frames;
  uint32_t m_framesPerSample;
  HANDLE m_runEvent = nullptr;          // set when the graph runs: streaming starts then
  HANDLE m_stopEvent = nullptr;         // set when the filter stops
  std::atomic<bool> m_stopping{false};  // the same, read once per sample without a system call
  std::thread m_thread;
  bool m_fresh = false;  // m_thread waits for a run that no Active has announced yet
};
