// Renders many random settings, rates, formats, layouts and block sizes through the
// engine on every frame-loop path the processor has, with mode and parameter changes
// between blocks, and prints one hash of every output sample and meter per path:
//   HASH path=<sse2|avx2|avx512> value=<hex>
// A change to the frame loop that gives the same hashes before and after (in both the
// i686 and the x86_64 build) changed no bit of any result.
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/AudioTransform.h"
#include "engine/BlockProcess.h"
#include "engine/ParamTable.h"
#include "tests/support/TestEngine.h"
#include "tests/support/WaveFormat.h"

namespace {

struct Random {
  uint64_t s;
  uint32_t Next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(s >> 33);
  }
  int Range(int lo, int hi) { return lo + static_cast<int>(Next() % (hi - lo + 1)); }
  double Unit() { return Next() / 2147483648.0; }
};

struct Hash {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <typename T>
  void Value(T v) {
    Bytes(&v, sizeof v);
  }
};

void RandomParams(Random& r, engine_test::TestEngine& e) {
  ParamBlock b;
  for (int i = 0; i < kParamCount; ++i) {
    const int lo = kParams[i].minValue, hi = kParams[i].maxValue;
    // Now and then a range end, else anywhere in the range.
    const int pick = r.Range(0, 9);
    b.v[i] = pick == 0 ? lo : pick == 1 ? hi : r.Range(lo, hi);
  }
  e.SetAllParams(&b);
}

uint64_t RunAll(int runs) {
  static const DWORD kRates[] = {8000, 11025, 22050, 44100, 48000, 88200, 96000, 192000, 4000};
  Hash hash;
  Random r{12345};
  for (int run = 0; run < runs; ++run) {
    const int format = r.Range(0, 2);  // pcm16, float32, float64
    const WORD channels = static_cast<WORD>(r.Range(1, 2));
    const DWORD rate = kRates[r.Range(0, 8)];
    static const WORD kBits[] = {16, 32, 64};
    const WAVEFORMATEX wfx = MakeWaveFormat(format == 0 ? WAVE_FORMAT_PCM : WAVE_FORMAT_IEEE_FLOAT,
                                            channels, rate, kBits[format]);
    engine_test::TestEngine engine;
    RandomParams(r, engine);
    engine.SetFormat(&wfx);
    engine.StartStream(&wfx);
    const int blocks = r.Range(1, 12);
    const double amp = r.Range(0, 3) == 0 ? 4.0 : 0.8;
    for (int b = 0; b < blocks; ++b) {
      const int change = r.Range(0, 5);
      if (change == 0) RandomParams(r, engine);
      if (change == 1) engine.SetMode(r.Range(0, 2), FALSE);
      if (change == 2) engine.SetWah(r.Range(0, 100), FALSE);
      const DWORD frames =
          static_cast<DWORD>(r.Range(0, 3) == 0 ? r.Range(0, 70) : r.Range(1, 3000));
      const DWORD count = frames * channels;
      std::vector<double> x(count + 1);
      const double f1 = r.Unit() * 0.2, f2 = r.Unit() * 0.5;
      const int shape = r.Range(0, 4);
      for (DWORD i = 0; i < count; ++i) {
        double v = amp * (0.7 * std::sin(i * f1) + 0.3 * std::sin(i * f2 + 1.0));
        if (shape == 1) v *= (i / channels) % 400 < 150 ? 1.0 : 0.01;  // bursts for the trigger
        if (shape == 2) v = (r.Unit() - 1.0) * amp;
        if (shape == 3) v = 0.0;
        x[i] = v;
      }
      if (format == 0) {
        std::vector<int16_t> s(count + 1);
        for (DWORD i = 0; i < count; ++i) {
          double v = x[i] * 32767.0;
          s[i] = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
        }
        engine.ProcessPcm16(s.data(), frames);
        hash.Bytes(s.data(), count * sizeof(int16_t));
      } else if (format == 1) {
        std::vector<float> s(count + 1);
        for (DWORD i = 0; i < count; ++i) s[i] = static_cast<float>(x[i]);
        engine.ProcessFloat(s.data(), frames);
        hash.Bytes(s.data(), count * sizeof(float));
      } else {
        engine.ProcessDouble(x.data(), frames);
        hash.Bytes(x.data(), count * sizeof(double));
      }
      double p1 = 0, p2 = 0;
      hash.Value(engine.GetLevels(&p1, &p2));
      hash.Value(p1);
      hash.Value(p2);
      hash.Value(engine.GetWahPosition());
      hash.Value(engine.GetClipLeft(FALSE));
      hash.Value(engine.GetClipRight(FALSE));
    }
    engine.StopStream();
  }
  return hash.h;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 2000;
  for (BlockPath path : kEveryBlockPath) {
    if (!SelectBlockPath(path)) continue;
    std::printf("HASH path=%s value=%016llx\n", BlockPathName(path),
                static_cast<unsigned long long>(RunAll(runs)));
    std::fflush(stdout);
  }
  return 0;
}
