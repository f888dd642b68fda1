// A push source and a recording sink built on the kit, to drive a filter from a test
// thread: the source delivers samples that the test fills, the sink keeps a copy of
// everything that reaches it.
#pragma once
#include <windows.h>
#include <mmreg.h>
#include <functional>
#include <vector>
#include "kit/Kit.h"

// {6E0B9C10-5A1C-4E1B-9B7E-2C4F8D3A0001}, {...0002}: test classes only.
extern const CLSID CLSID_TestSource;
extern const CLSID CLSID_TestSink;

// A media type for a WAVEFORMATEX (16-byte or 18-byte block).
void MakeAudioType(CMediaType* mt, WORD tag, WORD channels, DWORD rate, WORD bits,
                   WORD blockAlign = 0, ULONG formatBytes = sizeof(WAVEFORMATEX));

// The filter's pin of that name (a reference the caller releases), or null.
IPin* PinNamed(IBaseFilter* filter, const wchar_t* name);

class CTestSource;

class CTestSourcePin : public CBaseOutputPin {
public:
  CTestSourcePin(CTestSource* filter, CCritSec* lock);
  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  CMediaType offered;  // what the pin offers and accepts (any audio when empty)
};

class CTestSource : public CBaseFilter {
public:
  CTestSource();
  ~CTestSource() override;
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int index) override { return index == 0 ? m_pin : nullptr; }
  CTestSourcePin* Pin() { return m_pin; }
  // Fills a buffer from the allocator with bytes and delivers it; returns Deliver's result
  // (or the failure that came first). sampleOut, when given, receives the sample pointer.
  HRESULT Push(const void* bytes, long length, bool discontinuity, const REFERENCE_TIME* start,
               const REFERENCE_TIME* stop, IMediaSample** sampleOut = nullptr);
  CCritSec lock;

private:
  CTestSourcePin* m_pin;
};

class CTestSink;

class CTestSinkPin : public CBaseInputPin {
public:
  CTestSinkPin(CTestSink* filter, CCritSec* lock);
  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                       double rate) override;
  HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_FALSE; }
  // With ownAllocatorOnly, any allocator but the one GetAllocator made is refused.
  HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
  bool ownAllocatorOnly = false;
  // Called inside each accepted EndOfStream, on the caller's thread, as a renderer that
  // asks upstream about the stream (its stop position) from there.
  std::function<void()> onEndOfStream;

  CMediaType accepted;                 // empty: any type
  std::vector<BYTE> data;              // every byte received, in order
  std::vector<IMediaSample*> samples;  // identities of received samples (no reference)
  std::vector<long> lengths;
  int endOfStreams = 0, beginFlushes = 0, endFlushes = 0, newSegments = 0;
  REFERENCE_TIME segmentStart = 0;
};

class CTestSink : public CBaseFilter {
public:
  explicit CTestSink(BOOL renderer = FALSE);
  ~CTestSink() override;
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int index) override { return index == 0 ? m_pin : nullptr; }
  CTestSinkPin* Pin() { return m_pin; }
  CCritSec lock;

private:
  CTestSinkPin* m_pin;
};

// Holds a kit object by its non-delegating count for the test's lifetime.
template <typename T>
T* Hold(T* object) {
  object->NonDelegatingAddRef();
  return object;
}
