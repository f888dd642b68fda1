// The kit's source and a recording sink to drive a filter from a test thread: the source
// delivers samples that the test fills, the sink keeps a copy of everything that reaches
// it; and the chain of the two around a filter.
#pragma once
#include <windows.h>
#include <mmreg.h>
#include <functional>
#include <vector>
#include "kit/Kit.h"
#include "tools/chain/ChainFilters.h"
#include "tools/chain/PinChain.h"

// A media type for a WAVEFORMATEX (16-byte or 18-byte block).
void MakeAudioType(CMediaType* mt, WORD tag, WORD channels, DWORD rate, WORD bits,
                   WORD blockAlign = 0, ULONG formatBytes = sizeof(WAVEFORMATEX));

// The filter's pin of that name (a reference the caller releases), or null.
IPin* PinNamed(IBaseFilter* filter, const wchar_t* name);

class CTestSinkPin : public CAudioSinkPin {
public:
  CTestSinkPin(CBaseFilter* filter, CCritSec* lock) : CAudioSinkPin(filter, lock) {}
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                       double rate) override;
  // With ownAllocatorOnly, any allocator but the one GetAllocator made is refused.
  HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
  bool ownAllocatorOnly = false;
  // Called inside each accepted EndOfStream, on the caller's thread, as a renderer that
  // asks upstream about the stream (its stop position) from there.
  std::function<void()> onEndOfStream;

  std::vector<BYTE> data;              // every byte received, in order
  std::vector<IMediaSample*> samples;  // identities of received samples (no reference)
  std::vector<long> lengths;
  int endOfStreams = 0, beginFlushes = 0, endFlushes = 0, newSegments = 0;
  REFERENCE_TIME segmentStart = 0;
};

class CTestSink : public OneSinkFilter<CTestSinkPin> {
public:
  explicit CTestSink(BOOL renderer = FALSE) : OneSinkFilter(renderer != FALSE) {}
};

// Our source -> a filter -> the recording sink.
using TestChain = PinChain<CTestSink>;

// Holds a kit object by its non-delegating count for the test's lifetime.
template <typename T>
T* Hold(T* object) {
  object->NonDelegatingAddRef();
  return object;
}
