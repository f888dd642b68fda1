// The host's own code right after one of our blocks: a host's plain SSE loops (a scalar
// double sum over floats, and a 16-bit peak scan such as a level meter runs), timed
// with the time-stamp counter after each block, against the same loops in a thread that
// never ran us. Also what the block leaves behind in the processor's state: the state
// components still marked in use (XGETBV 1), MXCSR and the x87 status and tag words.
//   BENCH name=engine.host_after.<path>.<loop> ratio=<after a block / never ran us>
//   BENCH name=engine.host_after.<path>.state xinuse=<hex> mxcsr=<hex> x87sw=<hex> x87tw=<hex>
//   BENCH name=engine.host_after.leave cycles=<what the state reset after an AVX2 call costs>
// With --probe, also the same after a set of candidate instructions that leave the
// state clean, for finding out which of them matters:
//   BENCH name=engine.host_after.avx2+<what>.<loop> ratio=<x>
#include <windows.h>
#include <emmintrin.h>
#include <intrin.h>
#include <x86intrin.h>

#include <algorithm>
#include <cmath>
#include <cpuid.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/BlockProcess.h"
#include "tests/support/TestEngine.h"
#include "tests/support/WaveFormat.h"

namespace {

constexpr DWORD kBlockFrames = 1024;
constexpr int kBlocks = 3000;
constexpr int kRepeats = 5;  // best of five against scheduling noise

volatile double gSinkD;
volatile int gSinkI;

// The host's loops, in the plain SSE2 encoding of a build for any SSE2 processor.
__attribute__((noinline)) void ScalarLoop(const float* x, int count) {
  double s = 0.0;
  for (int i = 0; i < count; ++i) s += static_cast<double>(x[i]) * x[i];
  gSinkD = s;
}

__attribute__((noinline)) void ScanLoop(const INT16* x, int count) {
  __m128i hi = _mm_set1_epi16(-32768), lo = _mm_set1_epi16(32767);
  for (int i = 0; i + 8 <= count; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
    hi = _mm_max_epi16(hi, v);
    lo = _mm_min_epi16(lo, v);
  }
  hi = _mm_max_epi16(hi, _mm_srli_si128(hi, 8));
  lo = _mm_min_epi16(lo, _mm_srli_si128(lo, 8));
  hi = _mm_max_epi16(hi, _mm_srli_si128(hi, 4));
  lo = _mm_min_epi16(lo, _mm_srli_si128(lo, 4));
  hi = _mm_max_epi16(hi, _mm_srli_si128(hi, 2));
  lo = _mm_min_epi16(lo, _mm_srli_si128(lo, 2));
  gSinkI = _mm_cvtsi128_si32(hi) + _mm_cvtsi128_si32(lo);
}

// What runs between a block and the host's loop, in the probe.
enum Extra { kNothing, kVzeroall, kXrstorAvx, kLdmxcsr, kEmms, kSleep, kExtras };
const char* const kExtraNames[] = {"", "vzeroall", "xrstor", "ldmxcsr", "emms", "sleep"};

alignas(64) unsigned char gInitArea[4096];  // an XSAVE area whose header says "all initial"

void RunExtra(Extra e) {
  switch (e) {
    case kVzeroall:  // the registers the calling convention lets a function change
#if defined(__x86_64__)
      __asm__ volatile("vzeroall" ::
                           : "memory", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6",
                             "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14",
                             "xmm15");
#else
      __asm__ volatile("vzeroall" ::
                           : "memory", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6",
                             "xmm7");
#endif
      break;
    case kXrstorAvx: {  // the AVX state component back to its initial configuration
      // XRSTOR of the AVX component loads MXCSR too: keep the thread's own.
      const unsigned csr = _mm_getcsr();
      std::memcpy(gInitArea + 24, &csr, sizeof csr);
      __asm__ volatile("xrstor %0" ::"m"(gInitArea), "a"(4), "d"(0) : "memory");
    } break;
    case kLdmxcsr: _mm_setcsr(0x1F80); break;
    case kEmms: __asm__ volatile("emms" ::: "memory"); break;
    case kSleep: Sleep(1); break;
    default: break;
  }
}

struct Figures {
  double scalar, scan;  // cycles per loop
};

struct Case {
  int path;  // -1: no block; else a BlockPath
  Extra extra;
};

// The engine as a host holds it, one float32 stereo stream in Auto Wah.
struct Engine {
  engine_test::TestEngine engine;
  std::vector<float> buffer = std::vector<float>(kBlockFrames * 2);
  std::vector<float> source = std::vector<float>(kBlockFrames * 2);
  Engine() {
    const WAVEFORMATEX wfx = MakeWaveFormat(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32);
    ParamBlock params;
    InitialParamBlock(&params);
    params.v[kParamMode] = 1;
    engine.SetAllParams(&params);
    engine.SetFormat(&wfx);
    engine.StartStream(&wfx);
    for (DWORD n = 0; n < kBlockFrames * 2; ++n)
      source[n] = static_cast<float>(0.5 * std::sin(n * 0.031) + 0.1 * std::sin(n * 0.19));
  }
  void Block() {
    std::memcpy(buffer.data(), source.data(), buffer.size() * sizeof(float));
    engine.ProcessFloat(buffer.data(), kBlockFrames);
  }
};

struct Host {
  std::vector<float> samples = std::vector<float>(kBlockFrames * 2);
  std::vector<INT16> pcm = std::vector<INT16>(kBlockFrames * 2);
  Host() {
    for (DWORD n = 0; n < kBlockFrames * 2; ++n) {
      samples[n] = static_cast<float>(std::sin(n * 0.05));
      pcm[n] = static_cast<INT16>(20000.0 * std::sin(n * 0.05));
    }
  }
};

Figures Measure(Engine& engine, Host& host, const Case& c) {
  Figures best = {1e30, 1e30};
  if (c.path >= 0) SelectBlockPath(static_cast<BlockPath>(c.path));
  for (int r = 0; r < kRepeats; ++r) {
    unsigned long long scalar = 0, scan = 0;
    for (int b = 0; b < kBlocks; ++b) {
      if (c.path >= 0) engine.Block();
      RunExtra(c.extra);
      unsigned long long t0 = __rdtsc();
      ScalarLoop(host.samples.data(), static_cast<int>(host.samples.size()));
      unsigned long long t1 = __rdtsc();
      scalar += t1 - t0;
      if (c.path >= 0) engine.Block();
      RunExtra(c.extra);
      t0 = __rdtsc();
      ScanLoop(host.pcm.data(), static_cast<int>(host.pcm.size()));
      t1 = __rdtsc();
      scan += t1 - t0;
    }
    best.scalar = std::min(best.scalar, static_cast<double>(scalar) / kBlocks);
    best.scan = std::min(best.scan, static_cast<double>(scan) / kBlocks);
  }
  return best;
}

bool HasXgetbv1() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 27))) return false;  // OSXSAVE
  __cpuid_count(0xD, 1, a, b, c, d);
  return (a & 4) != 0;
}

// The state a block leaves: XINUSE, MXCSR, the x87 status and tag words.
void PrintState(const char* label, Engine* engine, int path) {
  if (engine != nullptr) {
    SelectBlockPath(static_cast<BlockPath>(path));
    engine->Block();
  }
  unsigned lo = 0, hi = 0;
  if (HasXgetbv1()) __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
  const unsigned mxcsr = _mm_getcsr();
  unsigned char env[28];
  __asm__ volatile("fnstenv %0; fldenv %0" : "=m"(env));
  unsigned short sw, tw;
  std::memcpy(&sw, env + 4, 2);
  std::memcpy(&tw, env + 8, 2);
  std::printf(
      "BENCH name=engine.host_after.%s.state xinuse=0x%x mxcsr=0x%x x87sw=0x%x x87tw=0x%x\n", label,
      lo, mxcsr, sw, tw);
}

// Runs in a thread of its own, so that "never ran us" means it.
struct Job {
  Case c;
  Figures result;
};

DWORD WINAPI MeasureThread(void* p) {
  Job* job = static_cast<Job*>(p);
  Engine engine;
  Host host;
  job->result = Measure(engine, host, job->c);
  return 0;
}

Figures InThread(const Case& c) {
  Job job = {c, {}};
  HANDLE t = CreateThread(nullptr, 0, MeasureThread, &job, 0, nullptr);
  if (t == nullptr) return {0, 0};
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  return job.result;
}

}  // namespace

int main(int argc, char** argv) {
  const bool probe = argc > 1 && std::strcmp(argv[1], "--probe") == 0;
  const BlockPath chosen = CurrentBlockPath();
  {
    if (argc > 2) PrintState("none", nullptr, 0);
    Engine engine;
    PrintState("sse2", &engine, static_cast<int>(BlockPath::kSse2));
    if (BlockPathAvailable(BlockPath::kAvx2))
      PrintState("avx2", &engine, static_cast<int>(BlockPath::kAvx2));
    if (BlockPathAvailable(BlockPath::kAvx512))
      PrintState("avx512", &engine, static_cast<int>(BlockPath::kAvx512));
  }
  // Each figure against a host that never ran us, measured in a fresh thread each time
  // and the best of its two runs (before and after the others).
  Figures base = InThread({-1, kNothing});
  auto report = [&](const char* name, const Figures& f) {
    std::printf("BENCH name=engine.host_after.%s.scalar ratio=%.2f cycles=%.0f base=%.0f\n", name,
                f.scalar / base.scalar, f.scalar, base.scalar);
    std::printf("BENCH name=engine.host_after.%s.scan16 ratio=%.2f cycles=%.0f base=%.0f\n", name,
                f.scan / base.scan, f.scan, base.scan);
    std::fflush(stdout);
  };
  std::vector<std::pair<std::string, Figures>> results;
  results.push_back({"sse2", InThread({static_cast<int>(BlockPath::kSse2), kNothing})});
  if (BlockPathAvailable(BlockPath::kAvx2)) {
    results.push_back({"avx2", InThread({static_cast<int>(BlockPath::kAvx2), kNothing})});
    if (probe)
      for (int e = kVzeroall; e < kExtras; ++e)
        results.push_back({std::string("avx2+") + kExtraNames[e],
                           InThread({static_cast<int>(BlockPath::kAvx2), static_cast<Extra>(e)})});
  }
  if (BlockPathAvailable(BlockPath::kAvx512))
    results.push_back({"avx512", InThread({static_cast<int>(BlockPath::kAvx512), kNothing})});
  const Figures again = InThread({-1, kNothing});
  base.scalar = std::min(base.scalar, again.scalar);
  base.scan = std::min(base.scan, again.scan);
  for (const auto& r : results) report(r.first.c_str(), r.second);
  if (BlockPathAvailable(BlockPath::kAvx2)) {
    constexpr int kCalls = 100000;
    double best = 1e30;
    for (int r = 0; r < kRepeats; ++r) {
      const unsigned long long t0 = __rdtsc();
      for (int i = 0; i < kCalls; ++i) LeaveAvx2State();
      best = std::min(best, static_cast<double>(__rdtsc() - t0) / kCalls);
    }
    std::printf("BENCH name=engine.host_after.leave cycles=%.0f\n", best);
  }
  SelectBlockPath(chosen);
  return 0;
}
