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
#include "tools/chain/BuiltServer.h"
#include "tools/chain/PinChain.h"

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

// What the sink found in the processed samples.
struct SinkFindings {
  std::atomic<long> samples{0};
  std::atomic<long> nonFinite{0};   // non-finite output for a sample of finite input
  std::atomic<long> badLength{0};   // length not whole frames, or more than came in
  std::atomic<long> notInPlace{0};  // another buffer than the one delivered
};

class CValidateSinkPin : public CAudioSinkPin {
public:
  CValidateSinkPin(CBaseFilter* filter, CCritSec* lock) : CAudioSinkPin(filter, lock) {}
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  StreamFormat format{};
  // Set by the pusher before each delivery (same thread: the in-place path is synchronous).
  long expectedMaxBytes = 0;
  const BYTE* expectedBuffer = nullptr;
  bool inputFinite = true;
  SinkFindings findings;
};

// A renderer that checks what reaches it.
class CValidateSink : public OneSinkFilter<CValidateSinkPin> {
public:
  CValidateSink() : OneSinkFilter(true) {}
};

// The built server beside the validator, loaded once.
inline const ServerModule& Server() { return TheServer(); }
HRESULT CreateEffect(IBaseFilter** out);

// Source -> effect -> sink, the effect the chain's own. Connect, then Run/Push/Stop; the
// destructor tears down.
class Chain : public PinChain<CValidateSink> {
public:
  Chain() = default;
  ~Chain();

  HRESULT Create();  // the effect and our two filters
  HRESULT Connect(const StreamFormat& f, long bufferBytes);
  // Delivers bytes as one sample; finite tells the sink what to expect of the output.
  HRESULT Push(const void* bytes, long length, bool discontinuity, const REFERENCE_TIME* start,
               bool finite);
  // Releases everything; the effect's final Release count (0 when it went away).
  ULONG Destroy();

  StreamFormat format{};
};
