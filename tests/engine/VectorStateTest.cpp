// What a block leaves of the caller's floating-point setup: whatever path runs it, the
// caller's MXCSR control bits (rounding, masks, flush-to-zero) come back unchanged.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <vector>

#include "engine/BlockProcess.h"
#include "engine/PcmConvert.h"
#include "tests/support/TestEngine.h"

namespace {

constexpr unsigned kControlBits = ~0x3Fu;  // all but the sticky exception flags

TEST(VectorStateTest, BlocksAndConversionsKeepTheCallersMxcsr) {
  const BlockPath chosen = CurrentBlockPath();
  for (BlockPath path : kEveryBlockPath) {
    if (!SelectBlockPath(path)) continue;
    for (unsigned setup : {0x1F80u, 0x7F80u /* toward zero */, 0x9FC0u /* FTZ, DAZ */}) {
      const WAVEFORMATEX wfx = engine_test::MakeFormat(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32);
      engine_test::TestEngine engine;
      ParamBlock params;
      InitialParamBlock(&params);
      engine.SetAllParams(&params);
      engine.StartStream(&wfx);
      std::vector<float> samples(2048);
      std::vector<INT16> pcm(2048);
      for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(0.01f * i);

      const unsigned saved = _mm_getcsr();
      _mm_setcsr(setup);
      ConvertFloatToPcm16(samples.data(), pcm.data(), 2048);
      const unsigned afterToPcm = _mm_getcsr();
      ConvertPcm16ToFloat(pcm.data(), samples.data(), 2048);
      const unsigned afterToFloat = _mm_getcsr();
      engine.ProcessFloat(samples.data(), 1024);
      const unsigned afterBlock = _mm_getcsr();
      _mm_setcsr(saved);

      SCOPED_TRACE(testing::Message()
                   << "path " << static_cast<int>(path) << " mxcsr 0x" << std::hex << setup);
      EXPECT_EQ(afterToPcm & kControlBits, setup & kControlBits);
      EXPECT_EQ(afterToFloat & kControlBits, setup & kControlBits);
      EXPECT_EQ(afterBlock & kControlBits, setup & kControlBits);
    }
  }
  SelectBlockPath(chosen);
}

}  // namespace
