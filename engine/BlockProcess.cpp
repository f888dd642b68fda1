// The frame loop for any SSE2 processor, and the choice of path. How a block goes
// through, in chunks and passes, and why that order changes no result: BlockPasses.h.
#include "engine/BlockProcess.h"

#include <xmmintrin.h>

#include "engine/BlockPasses.h"

namespace {

// -1 until the first block asks.
int gPath = -1;

bool HasAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") != 0;
}

bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}

BlockPath Path() {
  if (gPath < 0)
    gPath = static_cast<int>(HasAvx512() ? BlockPath::kAvx512
                             : HasAvx2() ? BlockPath::kAvx2
                                         : BlockPath::kSse2);
  return static_cast<BlockPath>(gPath);
}

#if defined(__i386__)
// An XSAVE area whose header marks every component initial; MXCSR holds its reset value
// for the load below, which checks it.
struct alignas(64) InitialXsaveArea {
  unsigned char legacy[24];
  unsigned mxcsr, mxcsrMask;
  unsigned char rest[576 - 32];
};
const InitialXsaveArea kInitialXsave = {{}, 0x1F80, 0, {}};
#endif

}  // namespace

// In a 32-bit thread on processors of this family, SSE code in the old encoding runs 1.3
// to 4 times slower after AVX code, vzeroupper or vzeroall notwithstanding, until the
// thread next waits; a 64-bit thread sees nothing of it. XRSTOR of the AVX components (and
// the AVX-512 ones: opmasks, upper halves, high registers) from an area that marks them
// initial ends it at once. It loads MXCSR as well, so the thread's
// own (its rounding, masks and flags) goes back right after.
void LeaveAvx2State() {
#if defined(__i386__)
  const unsigned csr = _mm_getcsr();
  __asm__ volatile("xrstor %0" : : "m"(kInitialXsave), "a"(0xE4), "d"(0) : "memory");
  _mm_setcsr(csr);
#endif
}

const char* BlockPathName(BlockPath path) {
  switch (path) {
    case BlockPath::kAvx2: return "avx2";
    case BlockPath::kAvx512: return "avx512";
    default: return "sse2";
  }
}

bool BlockPathAvailable(BlockPath path) {
  switch (path) {
    case BlockPath::kAvx2: return HasAvx2();
    case BlockPath::kAvx512: return HasAvx512();
    default: return true;
  }
}

bool SelectBlockPath(BlockPath path) {
  if (!BlockPathAvailable(path)) return false;
  gPath = static_cast<int>(path);
  return true;
}

BlockPath CurrentBlockPath() { return Path(); }

namespace {

// The variant of the chosen path; the vector state goes back to its initial form after
// an AVX2 or AVX-512 call.
template <typename Sample,
          void (*Avx2)(Sample*, uint32_t, const BlockSetup&, DspState*, BlockMeters*),
          void (*Avx512)(Sample*, uint32_t, const BlockSetup&, DspState*, BlockMeters*)>
void ProcessFrames(Sample* samples, uint32_t frames, const BlockSetup& setup, DspState* state,
                   BlockMeters* meters) {
  const BlockPath path = Path();
  if (path == BlockPath::kAvx512) {
    Avx512(samples, frames, setup, state, meters);
    LeaveAvx2State();
  } else if (path == BlockPath::kAvx2) {
    Avx2(samples, frames, setup, state, meters);
    LeaveAvx2State();
  } else
    Run<Sample, PairCoefficients>(samples, frames, setup, state, meters);
}

}  // namespace

void ProcessFramesFloat(float* samples, uint32_t frames, const BlockSetup& setup, DspState* state,
                        BlockMeters* meters) {
  ProcessFrames<float, ProcessFramesFloatAvx2, ProcessFramesFloatAvx512>(samples, frames, setup,
                                                                         state, meters);
}

void ProcessFramesDouble(double* samples, uint32_t frames, const BlockSetup& setup, DspState* state,
                         BlockMeters* meters) {
  ProcessFrames<double, ProcessFramesDoubleAvx2, ProcessFramesDoubleAvx512>(samples, frames, setup,
                                                                            state, meters);
}

void ProcessFramesPcm16(int16_t* samples, uint32_t frames, const BlockSetup& setup, DspState* state,
                        BlockMeters* meters) {
  ProcessFrames<int16_t, ProcessFramesPcm16Avx2, ProcessFramesPcm16Avx512>(samples, frames, setup,
                                                                           state, meters);
}
