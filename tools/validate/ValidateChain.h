// The effect between a source and a sink of our own, connected pin to pin (no graph),
// as a host's streaming code drives it: the source fills and delivers samples on the
// caller's thread, the sink checks each processed sample as it arrives.
#pragma once
#include <windows.h>
#include <mmreg.h>
#include <strmif.h>

#include <atomic>
#include <string>

#include "kit/Kit.h"

// One accepted or refused stream format.
struct StreamFormat {
  WORD tag;  // WAVE_FORMAT_PCM, WAVE_FORMAT_IEEE_FLOAT, WAVE_FORMAT_EXTENSIBLE
  WORD channels;
  DWORD rate;
  WORD bits;
  ULONG formatBytes;  // size of the format block offered
  std::string Describe() const;
};

void MakeStreamType(CMediaType* mt, const StreamFormat& f);

class CValidateSource;
class CValidateSink;

class CValidateSourcePin : public CBaseOutputPin {
public:
  CValidateSourcePin(CValidateSource* filter, CCritSec* lock);
  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  CMediaType offered;
  long bufferBytes = 65536;
};

class CValidateSource : public CBaseFilter {
public:
  CValidateSource();
  ~CValidateSource() override;
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int index) override { return index == 0 ? m_pin : nullptr; }
  CValidateSourcePin* Pin() { return m_pin; }
  // Fills a buffer with bytes and delivers it; Deliver's result or the first failure.
  // The sink, when set, learns which buffer and how many bytes to expect back.
  HRESULT Push(const void* bytes, long length, bool discontinuity, const REFERENCE_TIME* start,
               bool finite, class CValidateSinkPin* expect);
  CCritSec lock;

private:
  CValidateSourcePin* m_pin;
};

// What the sink found in the processed samples.
struct SinkFindings {
  std::atomic<long> samples{0};
  std::atomic<long> nonFinite{0};   // non-finite output for a sample of finite input
  std::atomic<long> badLength{0};   // length not whole frames, or more than came in
  std::atomic<long> notInPlace{0};  // another buffer than the one delivered
};

class CValidateSinkPin : public CBaseInputPin {
public:
  CValidateSinkPin(CValidateSink* filter, CCritSec* lock);
  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_FALSE; }
  StreamFormat format{};
  // Set by the pusher before each delivery (same thread: the in-place path is synchronous).
  long expectedMaxBytes = 0;
  const BYTE* expectedBuffer = nullptr;
  bool inputFinite = true;
  SinkFindings findings;
};

class CValidateSink : public CBaseFilter {
public:
  CValidateSink();
  ~CValidateSink() override;
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int index) override { return index == 0 ? m_pin : nullptr; }
  CValidateSinkPin* Pin() { return m_pin; }
  CCritSec lock;

private:
  CValidateSinkPin* m_pin;
};

// The built server beside the validator, loaded once.
struct ServerModule {
  HMODULE module = nullptr;
  HRESULT(STDAPICALLTYPE* getClassObject)(REFCLSID, REFIID, void**) = nullptr;
  HRESULT(STDAPICALLTYPE* canUnloadNow)() = nullptr;
};
const ServerModule& Server();
HRESULT CreateEffect(IBaseFilter** out);

// Source -> effect -> sink. Connect, then Run/Push/Stop; the destructor tears down and
// reports whether the effect's last reference went.
class Chain {
public:
  Chain() = default;
  ~Chain();
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;

  HRESULT Create();  // the effect and our two filters
  HRESULT Connect(const StreamFormat& f, long bufferBytes);
  HRESULT Run();  // paused: streaming, no clock
  HRESULT Stop();
  // Delivers bytes as one sample; finite tells the sink what to expect of the output.
  HRESULT Push(const void* bytes, long length, bool discontinuity, const REFERENCE_TIME* start,
               bool finite);
  // Releases everything; the effect's final Release count (0 when it went away).
  ULONG Destroy();

  IBaseFilter* effect = nullptr;
  IPin* input = nullptr;
  IPin* output = nullptr;
  CValidateSource* source = nullptr;
  CValidateSink* sink = nullptr;
  StreamFormat format{};
};
