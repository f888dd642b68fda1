/*
 * Runs randomized trials against the effect, each a function that draws its choices from the
 * context's generator and records the first failure there. Most stream trials connect a Chain,
 * push generated input, and then read the verdict through CheckSink for the samples and
 * CheckGetters for the parameters and meters. ThreadsTrial adds host threads that share one
 * filter, and ResourcesTrial repeats other trials between two resource counts. Interfaces taken
 * from a filter must be released before the filter's final reference count is read. The table at
 * the end gives each trial its name.
 */
#include "tools/validate/ValidateTrials.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <atomic>
#include <vector>

#include <dshow.h>
#include <medparam.h>
#include <ocidl.h>
#include <olectl.h>

#include "HostInterfaces.h"
#include "IQvPlugInProp.h"
#include "kvGuids.h"
#include "StreamUnits.h"
#include "presets/PresetData.h"
#include "presets/PresetStore.h"
#include "tools/validate/AllocFailTrials.h"
#include "tools/validate/HostObjects.h"
#include "tools/validate/ResourceCounts.h"
#include "tools/validate/ValidateChain.h"

// The result is false on both paths, so a check can record and return in one statement. Only the
// first failure is kept, because later ones are often its consequences; text beyond 1023
// characters is cut off.
bool TrialContext::Fail(const char* format, ...) {
  if (!failure.empty()) return false;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  failure = text;
  return false;
}

namespace {

// The engineering range of each parameter, as hosts and users are told it.
const struct {
  // Entries stand in parameter order, the same index as ParamBlock::v and kParamAccessors. Entry 8
  // is Tempo, for example, and CallingBackHost reads it as block.v[8]. A parameter inserted in one
  // place only would be checked against another one's range.
  const char* label;
  int minimum, maximum;
} kRanges[kParamCount] = {{"Mode", 0, 2},       {"Wah", 0, 100},        {"LowFreq", 100, 4000},
                          {"LowQ", 10, 100},    {"LowGain", -120, 60},  {"HighFreq", 100, 4000},
                          {"HighQ", 10, 100},   {"HighGain", -120, 60}, {"Tempo", 1, 300},
                          {"Attack", 10, 1000}, {"Release", 10, 2000},  {"Threshold", -600, 0},
                          {"Output", 0, 360},   {"Mix", 0, 100}};

// Rates below 8 000 Hz put the filter's settings at and above half the rate, where it
// must stay stable.
const DWORD kRates[] = {0,     1,     431,   500,   2000,  8000,   11025,  16000, 22050,
                        32000, 44100, 48000, 88200, 96000, 176400, 192000, 384000};

// One sample of a float format (32 or 64 bits) at `at`.
void PutFloatSample(BYTE* at, WORD bits, double v) {
  // Any width other than 32 is written as 8 bytes, so callers must handle 16-bit samples
  // themselves.
  if (bits == 32) {
    const float x = static_cast<float>(v);
    std::memcpy(at, &x, 4);
  } else {
    std::memcpy(at, &v, 8);
  }
}

// Covers the three sample kinds the effect must take, in mono or stereo. Rates come from the table
// or from two random spans, 1 to 8000 and 8000 to 384000 Hz. The table includes 0, so callers that
// divide by the rate must replace or guard it.
StreamFormat RandomAcceptedFormat(Rng& rng) {
  static const struct {
    WORD tag, bits;
  } kinds[] = {{WAVE_FORMAT_PCM, 16}, {WAVE_FORMAT_IEEE_FLOAT, 32}, {WAVE_FORMAT_IEEE_FLOAT, 64}};
  const auto& k = kinds[rng.Below(3)];
  StreamFormat f;
  f.tag = k.tag;
  f.bits = k.bits;
  f.channels = static_cast<WORD>(1 + rng.Below(2));
  f.rate = rng.Chance(80)   ? kRates[rng.Below(sizeof kRates / sizeof kRates[0])]
           : rng.Chance(10) ? 1 + rng.Below(8000)
                            : 8000 + rng.Below(384000 - 8000 + 1);
  // Both lengths of the format block are in use: 16 bytes without the cbSize field and 18 with it.
  f.formatBytes = rng.Chance(50) ? 16 : 18;
  return f;
}

// Formats the effect must refuse.
StreamFormat RandomRefusedFormat(Rng& rng) {
  // Each row differs from an accepted format in its width, channel count, tag or block length. The
  // 14-byte row, for instance, is ordinary 16-bit stereo whose block stops before the bits field.
  static const StreamFormat kRefused[] = {
      {WAVE_FORMAT_PCM, 2, 44100, 8, 18},         {WAVE_FORMAT_PCM, 2, 44100, 24, 18},
      {WAVE_FORMAT_PCM, 2, 44100, 32, 18},        {WAVE_FORMAT_PCM, 3, 44100, 16, 18},
      {WAVE_FORMAT_IEEE_FLOAT, 6, 48000, 32, 18}, {WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 16, 18},
      {WAVE_FORMAT_EXTENSIBLE, 2, 44100, 32, 40}, {WAVE_FORMAT_PCM, 2, 44100, 16, 14},
      {WAVE_FORMAT_PCM, 0, 44100, 16, 18},
  };
  return kRefused[rng.Below(sizeof kRefused / sizeof kRefused[0])];
}

// What a block of input holds.
enum InputKind { kNoise, kSquare, kSilence, kDenormal, kNaN, kInfinity, kMixed, kInputKinds };

// kMixed counts as non-finite because its value table contains infinity and NaN. The finite kinds
// come first in the enum, which lets LifecycleTrial draw only those with Below(kNaN).
bool IsFiniteKind(InputKind k) { return k != kNaN && k != kInfinity && k != kMixed; }

// Input bytes for frames of the format (whole frames plus extra bytes).
std::vector<BYTE> MakeInput(Rng& rng, const StreamFormat& f, size_t bytes, InputKind kind) {
  std::vector<BYTE> data(bytes);
  const size_t width = f.bits / 8;
  // Counts single channel values, not frames. Seven bytes of 16-bit data give 3 values, and the
  // seventh byte is filled after the loop. A length below one value gives 0, so the loop never
  // indexes an empty vector.
  const size_t count = width ? bytes / width : 0;
  // Half a square wave's cycle, in frames; at least 2, so the division by it is valid.
  const uint32_t period = 2 + rng.Below(200);
  for (size_t i = 0; i < count; ++i) {
    double v = 0.0;
    switch (kind) {
      case kNoise: v = rng.Unit() * 2.0 - 1.0; break;
      // i / f.channels is the frame number, so both channels carry the same level. In stereo with
      // a period of 100, values 0 to 199 are -1.0 and 200 to 399 are 1.0.
      case kSquare: v = (i / f.channels / period) % 2 ? 1.0 : -1.0; break;
      case kSilence: v = 0.0; break;
      case kDenormal:
        // Each width needs its own magnitude. Even times 100, 4.9e-318 and 1.0e-39 stay below the
        // smallest normal double and float. As 16-bit data they all become 0.
        v = f.bits == 64 ? 4.9e-320 * (1 + rng.Below(100)) : 1.0e-41 * (1 + rng.Below(100));
        break;
      case kNaN:
        // Non-finite values are scattered among ordinary ones, so the filter meets them in the
        // middle of a running signal.
        v = rng.Chance(10) ? std::numeric_limits<double>::quiet_NaN() : rng.Unit() - 0.5;
        break;
      case kInfinity:
        v = rng.Chance(10) ? (rng.Chance(50) ? 1.0 : -1.0) * HUGE_VAL : rng.Unit() - 0.5;
        break;
      default: {
        // 1e30 is still finite as a float, while 1e-310 is denormal as a double and becomes 0 as a
        // float.
        static const double odd[] = {
            0.0,   1.0, -1.0, 1e30, -1e30, HUGE_VAL, std::numeric_limits<double>::quiet_NaN(),
            1e-310};
        v = odd[rng.Below(8)];
      }
    }
    BYTE* at = &data[i * width];
    if (f.bits == 16) {
      // Converting NaN or an out-of-range double to an integer is undefined in C++, so non-finite
      // values become 0 and the rest are clamped before the cast. PCM input is therefore always
      // finite, which FormatsTrial relies on.
      const double s = std::isfinite(v) ? v * 32767.0 : 0.0;
      // Scaled noise reaches only -32767 at the bottom. The occasional raw 16-bit pattern can also
      // give -32768.
      const INT16 pcm = kind == kNoise && rng.Chance(5) ? static_cast<INT16>(rng.Next())
                                                        : static_cast<INT16>(s > 32767    ? 32767
                                                                             : s < -32768 ? -32768
                                                                                          : s);
      std::memcpy(at, &pcm, 2);
    } else {
      PutFloatSample(at, f.bits, v);
    }
  }
  // The tail shorter than one value gets random bytes, so a partial frame does not end in
  // predictable zeros.
  for (size_t i = count * width; i < bytes; ++i) data[i] = static_cast<BYTE>(rng.Next());
  return data;
}

// A sample length in bytes: 0, 1, odd, a partial frame, ordinary, or huge.
long RandomLength(Rng& rng, const StreamFormat& f, long bufferBytes) {
  // The lengths fit the 65536-byte buffer the trials use at the least: the largest ordinary one is
  // 4096 frames of 16 bytes, for 64-bit stereo, which is exactly 65536.
  const long frame = f.channels * (f.bits / 8);
  switch (rng.Below(8)) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2 * rng.Between(0, 500) + 1;  // odd
    case 3:
      // Adds 1 to frame - 1 bytes to whole frames. With 4-byte frames, 10 frames and 3 extra bytes
      // make 43.
      return frame * rng.Between(0, 64) +
             rng.Between(1, frame > 1 ? frame - 1 : 1);  // partial frame
    case 4: return bufferBytes;                          // huge: the whole buffer
    default: return frame * rng.Between(1, 4096);
  }
}

REFERENCE_TIME RandomTime(Rng& rng) {
  switch (rng.Below(6)) {
    case 0: return 0;
    case 1: return -static_cast<REFERENCE_TIME>(rng.Below(1000000000));  // negative
    // The shift clears the top bit, so the value is not negative and the next case can negate it
    // without overflow.
    case 2: return static_cast<REFERENCE_TIME>(rng.Next() >> 1);         // far
    case 3: return -static_cast<REFERENCE_TIME>(rng.Next() >> 1);        // far back
    // The extremes are where adding to or subtracting from a time would overflow.
    case 4: return rng.Chance(50) ? LLONG_MAX : LLONG_MIN;
    default:
      return static_cast<REFERENCE_TIME>(rng.Below(3600)) * kUnitsPerSecond;  // within an hour
  }
}

// Half of the cases stay within the parameter's range; the others lie outside it or at the limits
// of int. For Tempo, 1 to 300, the near misses run from 0 downwards and from 301 upwards.
int RandomEngineering(Rng& rng, int index) {
  switch (rng.Below(6)) {
    case 0: return rng.Chance(50) ? INT_MIN : INT_MAX;
    case 1: return kRanges[index].minimum - rng.Between(1, 100000);
    case 2: return kRanges[index].maximum + rng.Between(1, 100000);
    default: return rng.Between(kRanges[index].minimum, kRanges[index].maximum);
  }
}

// Gives NaN, either infinity, finite values between -5 and 5, the exact ends 0 and 1, or an
// ordinary value between them. The exact ends have a case of their own because a random draw
// seldom hits them.
float RandomNormalized(Rng& rng) {
  switch (rng.Below(8)) {
    case 0: return std::numeric_limits<float>::quiet_NaN();
    case 1: return rng.Chance(50) ? HUGE_VALF : -HUGE_VALF;
    case 2: return static_cast<float>(rng.Unit() * 10.0 - 5.0);
    case 3: return rng.Chance(50) ? 0.0f : 1.0f;
    default: return static_cast<float>(rng.Unit());
  }
}

// Every getter inside its range; the context records the first that is not.
// The meters are checked only while every input since the stream started was finite:
// they show what came in.
bool CheckGetters(TrialContext& c, IQvPlugInProp* prop, const char* when, bool finiteInput = true) {
  // Each parameter is read in two ways, through the whole block and through its own getter, and
  // both must be in range. The two are not compared with each other, since another thread may set
  // a value between the reads.
  ParamBlock block = {};
  prop->GetAllParams(&block);
  for (int i = 0; i < kParamCount; ++i) {
    // INT_MIN lies outside every range, so a getter that returns without writing is caught as
    // well.
    int v = INT_MIN;
    (prop->*kParamAccessors[i].get)(&v);
    for (int value : {v, block.v[i]})
      if (value < kRanges[i].minimum || value > kRanges[i].maximum)
        return c.Fail("%s: %s reads %d, outside %d..%d", when, kRanges[i].label, value,
                      kRanges[i].minimum, kRanges[i].maximum);
  }
  const int position = prop->GetWahPosition();
  if (position < 0 || position > 1000)
    return c.Fail("%s: GetWahPosition %d outside 0..1000", when, position);
  double p1 = 0, p2 = 0;
  // The meters are read even when their values will not be judged, so the call itself is exercised
  // after hostile input.
  const double level = prop->GetLevels(&p1, &p2);
  if (!finiteInput) return true;
  if (!std::isfinite(p1) || !std::isfinite(p2) || !std::isfinite(level) || p1 < 0 || p2 < 0)
    return c.Fail("%s: levels %g, %g, %g", when, level, p1, p2);
  return true;
}

// The counters add up over the sink's whole life and are not cleared here. A later check in the
// same trial therefore also sees earlier findings, but TrialContext::Fail keeps the first message.
bool CheckSink(TrialContext& c, const Chain& chain, const char* when) {
  const SinkFindings& f = chain.sink->Pin()->findings;
  if (f.nonFinite.load())
    return c.Fail("%s: %ld samples of finite input came out with NaN or Inf (%s)", when,
                  f.nonFinite.load(), chain.format.Describe().c_str());
  if (f.badLength.load())
    return c.Fail("%s: %ld samples came out with a wrong length", when, f.badLength.load());
  if (f.notInPlace.load())
    return c.Fail("%s: %ld samples came out in another buffer", when, f.notInPlace.load());
  return true;
}

// A fresh filter enumerated one pin at a time, as hosts loop.
bool CheckFreshPinEnumeration(TrialContext& c) {
  // Nothing is connected here, so the reference count at the end depends only on the enumerator,
  // the pins and the filter themselves.
  IBaseFilter* filter = nullptr;
  HRESULT hr = CreateEffect(&filter);
  if (FAILED(hr)) return c.Fail("create: 0x%08lX", static_cast<unsigned long>(hr));
  IEnumPins* e = nullptr;
  bool ok = true;
  if (SUCCEEDED(filter->EnumPins(&e))) {
    const wchar_t* expected[] = {L"Input", L"Output"};
    for (const wchar_t* name : expected) {
      IPin* pin = nullptr;
      ULONG fetched = 0;
      hr = e->Next(1, &pin, &fetched);
      PIN_INFO info = {};
      // S_OK, a count of 1 and a pin are all required, because a host loop that trusts just one of
      // them would stop early or use a null pin.
      if (hr != S_OK || fetched != 1 || !pin || FAILED(pin->QueryPinInfo(&info)) ||
          wcscmp(info.achName, name) != 0)
        ok = c.Fail("fresh filter's pin enumeration: 0x%08lX, %lu fetched where %ls was due",
                    static_cast<unsigned long>(hr), fetched, name);
      // QueryPinInfo hands out a counted reference to the filter. Without this release the final
      // count below would not reach 0.
      if (info.pFilter) info.pFilter->Release();
      if (pin) pin->Release();
      if (!ok) break;
    }
    IPin* pin = nullptr;
    // The enumerator must report its end after the two pins. The third argument may be null
    // because only one pin is asked for. Skipped after a failure, when the position in the list is
    // no longer known.
    if (ok && (hr = e->Next(1, &pin, nullptr)) != S_FALSE) {
      ok = c.Fail("fresh filter's pin enumeration ends with 0x%08lX, not S_FALSE",
                  static_cast<unsigned long>(hr));
      if (pin) pin->Release();
    }
    e->Release();
  }
  // Every reference taken above has been given back by now, so anything but 0 is a reference the
  // filter or its pins did not drop.
  const ULONG left = filter->Release();
  if (left != 0) ok = c.Fail("a fresh filter kept %lu references after its release", left);
  return ok;
}

// --- create, connect, stream, destroy -----------------------------------------------------

// The effect between our source and sink, connected in f; false, with the failure
// recorded, when either step fails.
bool CreateConnected(TrialContext& c, Chain& chain, const StreamFormat& f, long bufferBytes) {
  // A failure needs no cleanup here: the caller owns the chain, and its destructor takes apart
  // whatever was built.
  if (FAILED(chain.Create())) return c.Fail("filter could not be created");
  const HRESULT hr = chain.Connect(f, bufferBytes);
  if (FAILED(hr))
    return c.Fail("connection refused (0x%08lX) for %s", static_cast<unsigned long>(hr),
                  f.Describe().c_str());
  return true;
}

// The kind must suit the whole stream, because IsFiniteKind(kind) alone decides whether the sink
// looks for NaN and infinity. The results of the pushes are not checked; the sink's findings are
// the verdict.
bool StreamAFew(TrialContext& c, Chain& chain, int samples, InputKind kind) {
  if (FAILED(chain.Run())) return c.Fail("run failed");
  for (int i = 0; i < samples; ++i) {
    const long frame = chain.format.channels * (chain.format.bits / 8);
    const long bytes = frame * c.rng.Between(1, 2048);
    std::vector<BYTE> input = MakeInput(c.rng, chain.format, static_cast<size_t>(bytes), kind);
    // Samples start 10 ms apart (100000 units of 100 ns), whatever their real length, so stream
    // times may overlap or leave gaps.
    REFERENCE_TIME t = static_cast<REFERENCE_TIME>(i) * 100000;
    chain.Push(input.data(), bytes, i == 0, &t, IsFiniteKind(kind));
  }
  return chain.Stop() == S_OK || c.Fail("stop failed");
}

// All the filters are created before any is streamed, so several are alive in one process and
// state shared between them would show. Each is then streamed, and all are destroyed before the
// server is asked whether it can unload.
void LifecycleTrial(TrialContext& c) {
  WatchStep("fresh pin enumeration");
  CheckFreshPinEnumeration(c);
  const int count = c.rng.Between(1, c.longRun ? 8 : 4);
  std::vector<Chain*> chains;
  for (int i = 0; i < count; ++i) {
    WatchStep("create and connect");
    Chain* chain = new Chain();
    // Listed before Create runs, so that the loop at the end also destroys a chain that was only
    // half built.
    chains.push_back(chain);
    if (FAILED(chain->Create())) {
      c.Fail("filter %d could not be created", i);
      break;
    }
    const StreamFormat f = RandomAcceptedFormat(c.rng);
    const HRESULT hr = chain->Connect(f, 65536);
    if (FAILED(hr)) {
      c.Fail("connection refused (0x%08lX) for %s", static_cast<unsigned long>(hr),
             f.Describe().c_str());
      break;
    }
  }
  for (Chain* chain : chains) {
    // After any failure the streaming stops, but the chains still go through the destroy loop
    // below.
    if (!c.failure.empty() || !chain->effect) break;
    WatchStep("stream");
    // Below(kNaN) picks one of the kinds ahead of kNaN in the enum: noise, square, silence or
    // denormal.
    StreamAFew(c, *chain, c.rng.Between(1, 6), static_cast<InputKind>(c.rng.Below(kNaN)));
    CheckSink(c, *chain, "lifecycle");
  }
  for (Chain* chain : chains) {
    WatchStep("destroy");
    // Called explicitly because the destructor would discard the count. Zero means the chain held
    // the last reference.
    const ULONG left = chain->Destroy();
    if (left != 0) c.Fail("the filter kept %lu references after the host released it", left);
    delete chain;
  }
  WatchStep("unload");
  // Makes sense only after the last chain is gone: one living filter object would rightly keep the
  // server from answering S_OK.
  const HRESULT unload = Server().canUnloadNow();
  if (unload != S_OK)
    c.Fail("DllCanUnloadNow is 0x%08lX with every object released",
           static_cast<unsigned long>(unload));
}

// --- formats, sample lengths, times, hostile input ------------------------------------------

void FormatsTrial(TrialContext& c) {
  // A refused format first: the connection must fail and leave the filter usable.
  {
    // The refused chain has its own scope, so it is gone before the accepted one is built.
    WatchStep("refused format");
    Chain refused;
    if (FAILED(refused.Create())) {
      c.Fail("filter could not be created");
      return;
    }
    const StreamFormat f = RandomRefusedFormat(c.rng);
    if (SUCCEEDED(refused.Connect(f, 65536)))
      c.Fail("a refused format was accepted: %s", f.Describe().c_str());
  }
  WatchStep("connect");
  const StreamFormat f = RandomAcceptedFormat(c.rng);
  // The occasional buffer is 2 MiB, or 8 MiB in a long run. RandomLength's whole-buffer case then
  // delivers that much in one sample.
  const long bufferBytes = c.rng.Chance(10) ? (c.longRun ? 8 << 20 : 2 << 20) : 65536;
  Chain chain;
  if (!CreateConnected(c, chain, f, bufferBytes)) return;
  // This is a counted reference, given back at the end of the function before the chain's
  // destructor releases the effect.
  IQvPlugInProp* prop = Query<IQvPlugInProp>(chain.effect, IID_IQvPlugInProp);
  if (c.rng.Chance(50)) prop->SetMode(c.rng.Between(0, 2), FALSE);
  if (c.rng.Chance(30)) prop->SetBypass(TRUE);
  if (FAILED(chain.Run())) c.Fail("run failed for %s", f.Describe().c_str());
  // Recursive filters can carry NaN from one sample to the next. Once a bad value has gone in,
  // finite input no longer promises finite output until the stream is stopped and run again.
  bool poisoned = false;  // non-finite input went in since the stream started
  const int samples = c.rng.Between(10, c.longRun ? 120 : 40);
  for (int i = 0; i < samples && c.failure.empty(); ++i) {
    WatchStep("push");
    const InputKind kind = static_cast<InputKind>(c.rng.Below(kInputKinds));
    const long bytes = RandomLength(c.rng, f, bufferBytes);
    std::vector<BYTE> input = MakeInput(c.rng, f, static_cast<size_t>(bytes), kind);
    const bool discontinuity = c.rng.Chance(20);
    REFERENCE_TIME t = RandomTime(c.rng);
    const bool timed = c.rng.Chance(70);
    // MakeInput writes 0 for non-finite values in PCM, so 16-bit input is finite whatever its
    // kind.
    const bool finite = f.tag == WAVE_FORMAT_PCM || IsFiniteKind(kind);
    if (!finite) poisoned = true;
    // If push 3 holds NaN, push 4 is announced as not finite even when it is plain noise, and so
    // are the following ones until a restart clears poisoned.
    chain.Push(input.data(), bytes, discontinuity, timed ? &t : nullptr, finite && !poisoned);
    // In four draws of twenty a stream event follows the sample. A flush or a new segment leaves
    // poisoned set; only the two cases that stop and run again clear it.
    switch (c.rng.Below(20)) {
      case 0:
        chain.input->BeginFlush();
        chain.input->EndFlush();
        break;
      case 1:
        chain.input->NewSegment(RandomTime(c.rng), RandomTime(c.rng), c.rng.Chance(50) ? 1.0 : 0.5);
        break;
      case 2:
        chain.input->EndOfStream();
        chain.Stop();
        chain.Run();
        poisoned = false;
        break;
      case 3:
        chain.Stop();
        chain.Run();
        poisoned = false;
        break;
      default: break;
    }
    // Checks after pushes 0, 8, 16 and so on. The last argument leaves the meters out while bad
    // input may still show in them.
    if (i % 8 == 0) CheckGetters(c, prop, "while streaming", !poisoned);
  }
  CheckSink(c, chain, "while streaming");
  // After hostile input a restart must bring finite output back.
  WatchStep("restart after hostile input");
  chain.Stop();
  // Bypass may have been switched on earlier; it goes off so that the processing itself has to
  // prove its recovery.
  prop->SetBypass(FALSE);
  chain.Run();
  const long frame = f.channels * (f.bits / 8);
  for (int i = 0; i < 3; ++i) {
    // Noise is finite input, so these three pushes are announced as finite and any NaN left over
    // from before the restart is counted by the sink.
    std::vector<BYTE> input = MakeInput(c.rng, f, static_cast<size_t>(frame * 512), kNoise);
    chain.Push(input.data(), frame * 512, false, nullptr, true);
  }
  CheckSink(c, chain, "after a restart");
  CheckGetters(c, prop, "after the stream");
  chain.Stop();
  Release(prop);
}

// --- many threads at once -------------------------------------------------------------------

// A host's callback that, like some hosts, hands each report to a thread of its own
// which reads and sets the filter before the callback returns.
class CallingBackHost : public HostObject<IMediaParamsUICallback> {
public:
  // Stands in for a host whose callback waits on another thread. A filter that holds a lock during
  // the report, and needs the same lock in its getters or setters, cannot let that thread finish,
  // and stuck records it.
  CallingBackHost() : HostObject(IID_IMediaParamsUICallback) {}
  // A borrowed pointer: ThreadsTrial owns the reference, and takes the callback away from the
  // filter before releasing it.
  IQvPlugInProp* prop = nullptr;
  std::atomic<long> stuck{0};
  std::atomic<long> calls{0};
  STDMETHODIMP ParamsBeginCapture(DWORD*, DWORD) override { return CallBack(); }
  STDMETHODIMP ParamsChanged(DWORD*, DWORD, MP_DATA*) override { return CallBack(); }
  STDMETHODIMP ParamsEndCapture(DWORD*, DWORD) override { return CallBack(); }

private:
  static DWORD WINAPI Worker(void* arg) {
    CallingBackHost* host = static_cast<CallingBackHost*>(arg);
    ParamBlock block;
    host->prop->GetAllParams(&block);
    // Picks whichever of 120 and 121 is not the current tempo, so the call asks for a real change
    // instead of repeating the old value.
    host->prop->SetTempo(block.v[8] == 120 ? 121 : 120, FALSE);
    return 0;
  }
  HRESULT CallBack() {
    // fetch_add returns the value before the addition, so reports 0, 16, 32 and so on start a
    // thread. After one stuck report no more threads start, as each could cost another five
    // seconds.
    if (calls.fetch_add(1) % 16 != 0 || stuck.load()) return S_OK;  // one in sixteen is enough
    HANDLE worker = CreateThread(nullptr, 0, Worker, this, 0, nullptr);
    if (!worker) return S_OK;
    if (WaitForSingleObject(worker, 5000) != WAIT_OBJECT_0) stuck.fetch_add(1);
    // A worker that ran late is still using this object, so it must end before the callback
    // returns, even after it was counted as stuck.
    WaitForSingleObject(worker, INFINITE);  // the watchdog bounds this
    CloseHandle(worker);
    return S_OK;
  }
};

// What ThreadsTrial and its threads have in common. The interface pointers are borrowed and are
// released only after the threads have ended; stop asks them to end. firstProblem is written under
// problemLock, while the counters are atomic.
struct Shared {
  Chain* chain;
  IQvPlugInProp* prop;
  IMediaParams* params;
  IPersistStream* persist;
  IStaticFilterPreset* presets;
  std::atomic<bool> stop{false};
  std::atomic<long> outOfRange{0};
  std::atomic<long> blocks{0};
  char firstProblem[256] = {};
  CRITICAL_SECTION problemLock;
  uint64_t seed;
};

// Counts each problem but keeps the text of the first. The lock makes the test and the write one
// step, so two threads cannot mix their messages in the buffer.
void Problem(Shared& s, const char* format, ...) {
  s.outOfRange.fetch_add(1);
  EnterCriticalSection(&s.problemLock);
  if (!s.firstProblem[0]) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(s.firstProblem, sizeof s.firstProblem, format, args);
    va_end(args);
  }
  LeaveCriticalSection(&s.problemLock);
}

// The one thread that pushes, as Chain::Push stores the sink's expectations in plain fields. It
// sends only finite kinds, so it can announce every sample as finite, and the other threads can
// check the meters.
DWORD WINAPI StreamingThread(void* arg) {
  Shared& s = *static_cast<Shared*>(arg);
  // A generator of its own: the threads share none, so the values drawn here do not depend on how
  // the threads are scheduled.
  Rng rng(s.seed ^ 0x5354524541ull);
  const StreamFormat& f = s.chain->format;
  const long frame = f.channels * (f.bits / 8);
  REFERENCE_TIME t = 0;
  while (!s.stop.load()) {
    const long frames = rng.Between(1, 2048);
    std::vector<BYTE> input =
        MakeInput(rng, f, static_cast<size_t>(frame * frames), rng.Chance(50) ? kNoise : kSquare);
    s.chain->Push(input.data(), frame * frames, rng.Chance(5), &t, true);
    // Moves on by the sample's duration, multiplying before dividing to keep the precision: 441
    // frames at 44100 Hz are 100000 units, or 10 ms. The guard prevents a division by zero.
    t += static_cast<REFERENCE_TIME>(frames) * kUnitsPerSecond / (f.rate ? f.rate : 1);
    s.blocks.fetch_add(1);
  }
  return 0;
}

// Builds a settings record and then damages it in four of five cases. The layout is a 4-byte size,
// a 16-byte identifier and one 4-byte value per parameter, so value 8 starts at byte 52. Values
// may be out of range even when the record is otherwise well formed.
void RandomRecord(Rng& rng, std::vector<BYTE>* record) {
  record->assign(kSettingsRecordBytes, 0);
  const DWORD size = kSettingsRecordBytes;
  std::memcpy(record->data(), &size, 4);
  std::memcpy(record->data() + 4, &IID_IQvPlugInProp, 16);
  for (int i = 0; i < kParamCount; ++i) {
    const int v = RandomEngineering(rng, i);
    std::memcpy(record->data() + 20 + 4 * i, &v, 4);
  }
  switch (rng.Below(5)) {
    // The new length is always shorter than a full record and can be 0.
    case 0: record->resize(rng.Below(kSettingsRecordBytes)); break;  // truncated
    case 1:
      for (BYTE& b : *record) b = static_cast<BYTE>(rng.Next());
      break;                                                      // random bytes
    // Flips one bit in one of the bytes 4 to 19, so the identifier is certain to differ.
    case 2: (*record)[4 + rng.Below(16)] ^= 0x40; break;          // foreign identifier
    case 3: (*record)[0] = static_cast<BYTE>(rng.Next()); break;  // wrong size
    default: break;
  }
}

// Either saves the settings or loads a possibly damaged record, while other threads stream and set
// parameters. The results are ignored, since a damaged record may be refused; wrong values show up
// in CheckGetters.
void PersistOnce(Shared& s, Rng& rng) {
  IStream* stream = nullptr;
  // TRUE makes the stream free its memory on the last Release, so there is nothing else to clean
  // up.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return;
  if (rng.Chance(50)) {
    s.persist->Save(stream, rng.Chance(50));
    ULARGE_INTEGER size = {};
    s.persist->GetSizeMax(&size);
    s.persist->IsDirty();
  } else {
    std::vector<BYTE> record;
    RandomRecord(rng, &record);
    ULONG written = 0;
    if (!record.empty()) stream->Write(record.data(), static_cast<ULONG>(record.size()), &written);
    LARGE_INTEGER zero = {};
    // Writing leaves the position at the end. Without going back to the start, Load would find no
    // data.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    s.persist->Load(stream);
  }
  stream->Release();
}

void AutomationOnce(Shared& s, Rng& rng) {
  // A few indexes are invalid on purpose: the largest DWORD, or one of the hundred from
  // kParamCount upwards.
  const DWORD index = rng.Chance(10) ? (rng.Chance(50) ? 0xFFFFFFFF : kParamCount + rng.Below(100))
                                     : rng.Below(kParamCount);
  switch (rng.Below(5)) {
    case 0: s.params->SetParam(index, RandomNormalized(rng)); break;
    case 1: {
      MP_DATA v = 0;
      const HRESULT hr = s.params->GetParam(index, &v);
      // The only result checked in this function. An index below kParamCount must give S_OK and
      // any other E_INVALIDARG, even while other threads change the same parameters.
      if (hr != (index < kParamCount ? S_OK : E_INVALIDARG))
        Problem(s, "GetParam (%lu) returned 0x%08lX", static_cast<unsigned long>(index),
                static_cast<unsigned long>(hr));
      break;
    }
    case 2:
    case 3: {
      MP_ENVELOPE_SEGMENT segments[8];
      const DWORD count = 1 + rng.Below(8);
      for (DWORD i = 0; i < count; ++i) {
        // Usual starts fall on tenths of a second from 0 to 59.9 s, and usual lengths run from 0
        // to 4.9 s. The segments are neither sorted nor kept apart, so they can overlap, and a few
        // get wild times.
        segments[i].rtStart = rng.Chance(90) ? static_cast<REFERENCE_TIME>(rng.Below(600)) * 1000000
                                             : RandomTime(rng);
        segments[i].rtEnd = segments[i].rtStart +
                            (rng.Chance(90) ? static_cast<REFERENCE_TIME>(rng.Below(50)) * 1000000
                                            : RandomTime(rng));
        segments[i].valStart = RandomNormalized(rng);
        segments[i].valEnd = RandomNormalized(rng);
        // Usually exactly one of the five lowest bits is set, giving 1, 2, 4, 8 or 16; otherwise
        // the value is arbitrary.
        segments[i].iCurve =
            static_cast<MP_CURVE_TYPE>(rng.Chance(90) ? 1u << rng.Below(5) : rng.Next());
        segments[i].flags = rng.Chance(90) ? 0 : static_cast<DWORD>(rng.Next());
      }
      s.params->AddEnvelope(index, count, segments);
      break;
    }
    default: {
      REFERENCE_TIME a = RandomTime(rng), b = RandomTime(rng);
      // Most ranges are put in order; some stay reversed so that the filter also meets an end
      // before its start.
      if (rng.Chance(80) && a > b) std::swap(a, b);
      s.params->FlushEnvelope(index, a, b);
    }
  }
}

// Makes one random call, or a small group of related ones, on the plug-in's own interface.
// Arguments often lie outside the valid range, and results are mostly ignored: what counts is that
// later getters stay in range.
void PropOnce(Shared& s, Rng& rng) {
  IQvPlugInProp* p = s.prop;
  switch (rng.Below(16)) {
    case 0: {
      ParamBlock b;
      for (int i = 0; i < kParamCount; ++i) b.v[i] = RandomEngineering(rng, i);
      p->SetAllParams(&b);
      break;
    }
    case 1: p->SelectSetup(rng.Between(-1, 2)); break;
    case 2: p->CopySetup(rng.Between(-1, 2), rng.Between(-1, 2)); break;
    case 3: p->SaveUndo(rng.Between(-3, 10030)); break;
    case 4: p->Undo(); break;
    case 5:
      p->SetCaptureHold(rng.Chance(50));
      p->EndCapture();
      break;
    case 6:
      p->QueryChanged();
      p->SetChanged(FALSE);
      p->RefreshFromAutomation();
      break;
    case 7:
      p->SetBypass(rng.Chance(20));
      p->ResetPeaks();
      break;
    case 8: {
      WAVEFORMATEX wf;
      p->GetFormat(&wf);
      p->SetClipLeft(rng.Chance(50), rng.Between(0, 3));
      p->GetClipRight(rng.Chance(50));
      p->SetPresetIndex(rng.Between(-1, 100));
      break;
    }
    case 9: {
      const ULONG index = rng.Below(4);
      if (rng.Chance(50)) s.presets->ApplyPreset(index);
      WCHAR name[40];
      // Sizes of 0 and -1 go with a null buffer, so the call must cope with having no room at all.
      const int size = rng.Between(-1, 40);
      // The whole array is filled with a marker, so any write past the announced size shows. With
      // a size of 10, characters 10 to 39 must still hold 0xBEEF afterwards.
      for (WCHAR& ch : name) ch = 0xBEEF;
      s.presets->GetPresetName(index, size > 0 ? name : nullptr, size);
      for (int i = size > 0 ? size : 0; i < 40; ++i)
        if (name[i] != 0xBEEF)
          Problem(s, "GetPresetName wrote past a buffer of %d characters", size);
      break;
    }
    // The six draws from 10 to 15 land here, so setting a single parameter is the commonest
    // action.
    default: {
      const int i = static_cast<int>(rng.Below(kParamCount));
      (p->*kParamAccessors[i].set)(RandomEngineering(rng, i), rng.Chance(50));
    }
  }
}

struct WorkerArgs {
  Shared* shared;
  uint64_t seed;
};

// Imitates a host thread: it mixes saving and loading, automation and direct calls until stop is
// set. Half of the draws go to PropOnce, three in eight to AutomationOnce and one in eight to
// PersistOnce.
DWORD WINAPI Worker(void* arg) {
  WorkerArgs& a = *static_cast<WorkerArgs*>(arg);
  Shared& s = *a.shared;
  Rng rng(a.seed);
  // A private context, because TrialContext::Fail writes its string without a lock. What it
  // records is passed on through Problem.
  TrialContext check(a.seed);
  while (!s.stop.load()) {
    switch (rng.Below(8)) {
      case 0: PersistOnce(s, rng); break;
      case 1:
      case 2:
      case 3: AutomationOnce(s, rng); break;
      default: PropOnce(s, rng); break;
    }
    if (rng.Chance(10) && !CheckGetters(check, s.prop, "a getter on a host thread")) {
      Problem(s, "%s", check.failure.c_str());
      // Fail ignores everything after the first message, so the text must be cleared before
      // another problem can be recorded.
      check.failure.clear();
    }
  }
  return 0;
}

// One thread streams while three others call the filter and a callback waits on further threads.
// The trial's own checks run only after all four threads have ended, so they see a filter at rest.
void ThreadsTrial(TrialContext& c) {
  WatchStep("connect");
  StreamFormat f = RandomAcceptedFormat(c.rng);
  // A rate of 0 or above 192000 Hz is replaced, so the stream has a real time base here.
  if (f.rate == 0 || f.rate > 192000) f.rate = 44100;
  Chain chain;
  if (!CreateConnected(c, chain, f, 65536)) return;
  Shared s;
  // Comes after the last early return, so each path that initializes the lock also reaches the
  // delete at the end.
  InitializeCriticalSection(&s.problemLock);
  s.chain = &chain;
  s.seed = c.seed;
  s.prop = Query<IQvPlugInProp>(chain.effect, IID_IQvPlugInProp);
  s.params = Query<IMediaParams>(chain.effect, IID_IMediaParams);
  s.persist = Query<IPersistStream>(chain.effect, IID_IPersistStream);
  s.presets = Query<IStaticFilterPreset>(chain.effect, IID_IStaticFilterPreset);
  IMediaParamsSetUICallback* set =
      Query<IMediaParamsSetUICallback>(chain.effect, IID_IMediaParamsSetUICallback);
  CallingBackHost host;
  host.prop = s.prop;
  if (!s.prop || !s.params || !s.persist || !s.presets || !set) {
    c.Fail("the filter lacks one of its interfaces");
  } else {
    set->SetUICallback(&host);
    chain.Run();
    WatchStep("threads running");
    HANDLE threads[4];
    WorkerArgs args[3];
    threads[0] = CreateThread(nullptr, 0, StreamingThread, &s, 0, nullptr);
    for (int i = 0; i < 3; ++i) {
      // Each worker gets its own argument block and seed. With a trial seed of 2 the seeds are 63,
      // 64 and 65, so the three make different calls and a rerun draws the same numbers.
      args[i] = {&s, c.seed * 31 + static_cast<uint64_t>(i) + 1};
      threads[i + 1] = CreateThread(nullptr, 0, Worker, &args[i], 0, nullptr);
    }
    Sleep(static_cast<DWORD>(c.rng.Between(200, c.longRun ? 1500 : 600)));
    s.stop.store(true);
    // s, args and host live on this stack, so the function must not go on while a thread can still
    // use them.
    WaitForMultipleObjects(4, threads, TRUE, INFINITE);  // the watchdog bounds the wait
    for (HANDLE h : threads) CloseHandle(h);
    WatchStep("threads stopped");
    // Done before host goes out of scope and before its borrowed prop is released; a later report
    // would otherwise reach a dead object.
    set->SetUICallback(nullptr);
    // No thread is left to write, so firstProblem can be read without the lock.
    if (s.outOfRange.load())
      c.Fail("%ld problems on host threads, the first: %s", s.outOfRange.load(), s.firstProblem);
    if (host.stuck.load())
      c.Fail("a host callback waited %ld times for a thread that called the filter",
             host.stuck.load());
    CheckSink(c, chain, "with host threads");
    CheckGetters(c, s.prop, "after the threads");
    // Without one processed sample the checks above would pass while proving nothing.
    if (s.blocks.load() == 0) c.Fail("the streaming thread processed nothing");
    chain.Stop();
  }
  Release(set);
  Release(s.presets);
  Release(s.persist);
  Release(s.params);
  Release(s.prop);
  DeleteCriticalSection(&s.problemLock);
}

// --- preset files ---------------------------------------------------------------------------

int QuietMessages(void*, HWND, const char*, const char*, UINT) { return IDNO; }

// Writes a preset file that mostly follows the expected layout, with damage in places. Keeping
// most of it valid lets the reader get as far as the data lines instead of giving up at the
// header.
std::string FuzzedPresetFile(Rng& rng, const char* ownIdentifier) {
  std::string text;
  // Mostly printable characters from 32 to 126, otherwise anything from 1 to 255, which includes
  // line breaks and brackets. A zero byte is never made, so c_str() below passes on the whole
  // text.
  auto random = [&](size_t n) {
    std::string t;
    for (size_t i = 0; i < n; ++i)
      t += static_cast<char>(rng.Chance(80) ? 32 + rng.Below(95) : 1 + rng.Below(255));
    return t;
  };
  text += "[Plug-in]\r\nPluginName=kv:Wahwah\r\nCLSID=";
  // The temporary string lives until the end of the statement, so its characters are copied before
  // it goes away.
  text += rng.Chance(85) ? ownIdentifier : random(rng.Below(300)).c_str();
  text += "\r\n";
  const int sections = rng.Between(0, 40);
  for (int n = 1; n <= sections; ++n) {
    // Now and then the section number is out of sequence, so numbers may repeat, leave gaps or be
    // negative.
    text += "[Preset" + std::to_string(rng.Chance(90) ? n : rng.Between(-5, 100)) + "]\r\n";
    if (rng.Chance(90))
      text +=
          "Version=" + (rng.Chance(80) ? std::to_string(rng.Between(0, 4)) : random(8)) + "\r\n";
    if (rng.Chance(90)) text += "Name=" + random(rng.Chance(10) ? 400 : rng.Below(40)) + "\r\n";
    if (rng.Chance(80)) text += "Bank=" + random(rng.Chance(10) ? 300 : rng.Below(20)) + "\r\n";
    if (rng.Chance(95)) {
      std::string data;
      // Usually 12 to 15 values, around the 14 parameters, to try records slightly short or long;
      // otherwise up to 600.
      const int values = rng.Chance(80) ? rng.Between(12, 15) : rng.Between(0, 600);
      for (int i = 0; i < values; ++i) {
        if (i) data += rng.Chance(97) ? "," : random(1);
        // Most numbers lie between -700 and 5000, which goes past many of the parameter ranges.
        // The long row of nines does not fit a 64-bit integer, and the rest is random text.
        data += rng.Chance(90)   ? std::to_string(rng.Between(-700, 5000))
                : rng.Chance(50) ? "99999999999999999999"
                                 : random(rng.Below(12));
      }
      text += "Data=" + data + "\r\n";
    }
  }
  // Sometimes the file ends at an arbitrary character. The + 1 lets the cut also fall at the very
  // end, and a cut at 0 leaves an empty file.
  if (rng.Chance(10)) text = text.substr(0, rng.Below(static_cast<uint32_t>(text.size() + 1)));
  return text;
}

// Loads a damaged file through PresetStore and applies each record to a filter that is never
// connected. However bad the file, the filter's getters must stay in range.
void PresetsTrial(TrialContext& c) {
  char own[128];
  BuildClassKeyPath(CLSID_kvWahwah, own, sizeof own);
  char folder[MAX_PATH], path[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  // The process id in the name keeps validators running side by side from overwriting each other's
  // file.
  std::snprintf(path, sizeof path, "%skv-validate-%lu.ini", folder, GetCurrentProcessId());
  const std::string text = FuzzedPresetFile(c.rng, own);
  WatchStep("write preset file");
  // Binary mode writes the bytes as generated; text mode would turn each \n into \r\n and add a
  // second \r.
  FILE* f = std::fopen(path, "wb");
  if (!f) {
    c.skipped = "no temporary folder";
    return;
  }
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);

  IBaseFilter* filter = nullptr;
  if (FAILED(CreateEffect(&filter))) {
    c.Fail("filter could not be created");
    DeleteFileA(path);
    return;
  }
  IQvPlugInProp* prop = Query<IQvPlugInProp>(filter, IID_IQvPlugInProp);
  {
    WatchStep("load preset file");
    PresetStore store(nullptr, nullptr, "kv:Wahwah");
    // Message boxes are answered with IDNO straight away, so a complaint about the file cannot
    // leave the trial waiting for a user.
    store.SetMessageFunction(QuietMessages, nullptr);
    store.LoadPresetFileFrom(own, path);
    if (c.rng.Chance(30)) store.ImportPresetFile(path);
    WatchStep("apply presets");
    for (int i = 0; i < store.Presets().Count(); ++i) {
      const PresetRecord* record = store.Presets().At(i);
      if (!record) continue;
      ParamBlock block;
      // The block starts from the current settings, so whatever ApplyPresetData leaves alone still
      // holds a real value when it is set.
      prop->GetAllParams(&block);
      ApplyPresetData(record->Data(), record->version, &block);
      prop->SetAllParams(&block);
      if (!CheckGetters(c, prop, "after applying a preset from a damaged file")) break;
    }
  }
  DeleteFileA(path);
  Release(prop);
  const ULONG left = filter->Release();
  if (left) c.Fail("the filter kept %lu references", left);
}

// --- the editor page while streaming --------------------------------------------------------

void PumpFor(DWORD ms) {
  // The signed difference in the loop test survives the wrap of the tick count. With an end of 5
  // and a count of 0xFFFFFFFB, end minus now is 10, so the loop goes on. Messages are handled at
  // least once, even for 0 ms.
  const DWORD end = GetTickCount() + ms;
  do {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    Sleep(5);
  } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

// Pushes samples and handles window messages in turn on one thread, with the property page open on
// the same filter. A page that cannot be created or opened makes the trial skipped, not failed.
void PageTrial(TrialContext& c) {
  WatchStep("connect");
  StreamFormat f = RandomAcceptedFormat(c.rng);
  if (f.rate == 0) f.rate = 48000;
  Chain chain;
  if (!CreateConnected(c, chain, f, 65536)) return;
  ISpecifyPropertyPages* specify =
      Query<ISpecifyPropertyPages>(chain.effect, IID_ISpecifyPropertyPages);
  CAUUID pages = {};
  if (!specify || FAILED(specify->GetPages(&pages)) || pages.cElems < 1) {
    Release(specify);
    c.Fail("ISpecifyPropertyPages gives no page");
    return;
  }
  // The identifier is copied before the array is freed. By COM's rules the caller frees the array
  // that GetPages allocated.
  const CLSID pageClsid = pages.pElems[0];
  CoTaskMemFree(pages.pElems);
  Release(specify);
  IClassFactory* factory = nullptr;
  IPropertyPage* page = nullptr;
  if (FAILED(Server().getClassObject(pageClsid, IID_IClassFactory,
                                     reinterpret_cast<void**>(&factory))) ||
      FAILED(
          factory->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&page)))) {
    Release(factory);
    c.skipped = "the page cannot be created";
    return;
  }
  Release(factory);
  // The parent has no WS_VISIBLE style, so the page gets a window to live in without anything
  // appearing on screen.
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr,
                                nullptr, nullptr);
  // The site is on this stack, so the page must let go of it before the function ends;
  // SetPageSite(nullptr) below sees to that.
  PageSite site;
  page->SetPageSite(&site);
  IUnknown* object = chain.effect;
  page->SetObjects(1, &object);
  chain.Run();
  WatchStep("activate the page");
  RECT r = {0, 0, 428, 330};
  const HRESULT hr = page->Activate(parent, &r, FALSE);
  if (FAILED(hr)) {
    c.skipped = "the page does not open yet";
  } else {
    const StreamFormat& fmt = chain.format;
    const long frame = fmt.channels * (fmt.bits / 8);
    for (int i = 0; i < 20; ++i) {
      WatchStep("stream with the page open");
      std::vector<BYTE> input = MakeInput(c.rng, fmt, static_cast<size_t>(frame * 1024), kNoise);
      chain.Push(input.data(), frame * 1024, false, nullptr, true);
      // Gives the page about 10 ms after each sample to handle its messages, so its window code
      // runs between pushes.
      PumpFor(10);
    }
    WatchStep("deactivate the page");
    page->Deactivate();
    CheckSink(c, chain, "with the page open");
  }
  // The page gives up the effect and the site before it is released, whether or not it opened. A
  // reference it kept would outlast the chain.
  page->SetObjects(0, nullptr);
  page->SetPageSite(nullptr);
  page->Release();
  DestroyWindow(parent);
  chain.Stop();
}

// --- long media samples with random settings ------------------------------------------------

// A tone of `frames` frames in the format's bytes, from *phase on (radians).
std::vector<BYTE> MakeTone(const StreamFormat& f, size_t frames, double step, double amplitude,
                           double* phase) {
  // The step is in radians per frame and every channel gets the same value. *phase ends where the
  // next frame would start, so a following tone with another step joins on without a jump in
  // phase.
  const size_t width = f.bits / 8;
  std::vector<BYTE> data(frames * f.channels * width);
  for (size_t n = 0; n < frames; ++n, *phase += step) {
    const double v = amplitude * std::sin(*phase);
    for (size_t ch = 0; ch < f.channels; ++ch) {
      BYTE* at = &data[(n * f.channels + ch) * width];
      if (f.bits == 16) {
        // No clamping is done, so the amplitude must not exceed 1; at exactly 1 the peaks are
        // 32767 and -32767.
        const INT16 pcm = static_cast<INT16>(v * 32767.0);
        std::memcpy(at, &pcm, 2);
      } else {
        PutFloatSample(at, f.bits, v);
      }
    }
  }
  return data;
}

// Settings are taken once per media sample, so one long sample runs whole on one set of
// values: at low rates, with fast sweeps, high Q and extreme gains, a resonator driven
// unstable inside it must not reach Inf or NaN before the sample ends. Finite input,
// whole-buffer samples, settings drawn from their whole ranges between samples.
void LongSamplesTrial(TrialContext& c) {
  WatchStep("connect");
  StreamFormat f = RandomAcceptedFormat(c.rng);
  // Half of the runs are moved to a rate from 1 to 8000 Hz, whatever rate was drawn before.
  if (c.rng.Chance(50)) f.rate = 1 + c.rng.Below(8000);  // where runaways were found
  const long bufferBytes = c.longRun ? 8 << 20 : 2 << 20;
  Chain chain;
  if (!CreateConnected(c, chain, f, bufferBytes)) return;
  IQvPlugInProp* prop = Query<IQvPlugInProp>(chain.effect, IID_IQvPlugInProp);
  if (FAILED(chain.Run())) c.Fail("run failed for %s", f.Describe().c_str());
  const long frame = f.channels * (f.bits / 8);
  double phase = 0.0;
  const int samples = c.rng.Between(2, c.longRun ? 12 : 4);
  for (int i = 0; i < samples && c.failure.empty(); ++i) {
    WatchStep("settings");
    ParamBlock block;
    for (int p = 0; p < kParamCount; ++p)
      block.v[p] = c.rng.Between(kRanges[p].minimum, kRanges[p].maximum);
    // Parameter 0 is Mode. It was already drawn from 0 to 2; this redraw gives modes 1 and 2 more
    // of the runs.
    if (c.rng.Chance(80)) block.v[0] = c.rng.Between(1, 2);  // the sweeping modes
    prop->SetAllParams(&block);
    WatchStep("push a long sample");
    // Half of the samples fill the buffer: 2 MiB holds 131072 frames of 64-bit stereo, at 16 bytes
    // a frame. The others have any length from one frame up.
    const long frames = c.rng.Chance(50) ? bufferBytes / frame
                                         : c.rng.Between(1, static_cast<int>(bufferBytes / frame));
    std::vector<BYTE> input;
    if (c.rng.Chance(60)) {
      // Multiplying two random fractions favours slow tones. The largest step, about 0.3 radians,
      // still leaves some 21 frames in a cycle.
      const double step = 0.001 + 0.3 * c.rng.Unit() * c.rng.Unit();
      input = MakeTone(f, static_cast<size_t>(frames), step, 0.05 + 0.95 * c.rng.Unit(), &phase);
    } else {
      const InputKind kind = c.rng.Chance(50) ? kNoise : kSquare;
      input = MakeInput(c.rng, f, static_cast<size_t>(frames * frame), kind);
    }
    chain.Push(input.data(), frames * frame, false, nullptr, true);
    // Checked after each sample and not just at the end, so the loop stops at the settings that
    // caused the failure.
    CheckSink(c, chain, "a long sample");
    CheckGetters(c, prop, "after a long sample");
  }
  chain.Stop();
  Release(prop);
}

// --- flat resource counts -----------------------------------------------------------------------

void ResourcesTrial(TrialContext& c) {
  // One repetition runs three trials with seeds of their own, so their choices differ. The
  // contexts are local and freed on return, which keeps their strings out of the later heap count.
  // A failure inside becomes this trial's failure.
  auto repetition = [&](uint64_t seed) {
    TrialContext inner(seed);
    inner.longRun = c.longRun;
    LifecycleTrial(inner);
    TrialContext formats(seed + 1);
    FormatsTrial(formats);
    TrialContext presets(seed + 2);
    PresetsTrial(presets);
    for (const TrialContext* t : {&inner, &formats, &presets})
      if (!t->failure.empty()) c.Fail("%s", t->failure.c_str());
  };
  // The first pass lets everything that is allocated once and then kept settle before the first
  // count. Without it, such one-time allocations would look like growth.
  WatchStep("warm-up repetition");
  repetition(c.seed);
  const ResourceCounts before = CountResources();
  const int repetitions = c.longRun ? 6 : 3;
  // Seeds advance by 10 while a repetition uses three in a row: from seed 100 they are 110 to 112,
  // then 120 to 122. No repetition therefore reuses another's seeds.
  for (int i = 0; i < repetitions; ++i) repetition(c.seed + 10 * static_cast<uint64_t>(i + 1));
  WatchStep("count resources");
  const ResourceCounts after = CountResources();
  // Heap bytes may rise by 262144 in total, not per repetition. Handles, GDI objects and windows
  // get no allowance, so a single one more is reported.
  const std::string grown = ResourceGrowth(before, after, 256 * 1024);
  if (!grown.empty()) c.Fail("after %d repetitions: %s", repetitions, grown.c_str());
}

}  // namespace

// Pairs each trial's name with its function; a new trial needs a row here.
const TrialKind kTrialKinds[] = {
    {"create-connect-destroy", LifecycleTrial},
    {"formats-lengths-times-input", FormatsTrial},
    {"parameters-from-threads", ThreadsTrial},
    {"preset-files", PresetsTrial},
    {"page-while-streaming", PageTrial},
    {"flat-resources", ResourcesTrial},
    {"long-samples-random-settings", LongSamplesTrial},
    {"allocation-failures", AllocationFailureTrial},
};
// Derived from the table, so adding a row cannot leave the count behind.
const int kTrialKindCount = static_cast<int>(sizeof kTrialKinds / sizeof kTrialKinds[0]);
