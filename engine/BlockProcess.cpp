// The frame loop for any SSE2 processor, and the choice of path. How a block goes
// through, in chunks and passes, and why that order changes no result: BlockPasses.h.
#include "engine/BlockProcess.h"

#include "engine/BlockPasses.h"

namespace {

// -1 until the first block asks.
int gPath = -1;

bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}

BlockPath Path() {
  if (gPath < 0) gPath = static_cast<int>(HasAvx2() ? BlockPath::kAvx2 : BlockPath::kSse2);
  return static_cast<BlockPath>(gPath);
}

}  // namespace

bool BlockPathAvailable(BlockPath path) { return path == BlockPath::kSse2 || HasAvx2(); }

bool SelectBlockPath(BlockPath path) {
  if (!BlockPathAvailable(path)) return false;
  gPath = static_cast<int>(path);
  return true;
}

BlockPath CurrentBlockPath() { return Path(); }

void ProcessFramesFloat(float* samples, uint32_t frames, const BlockSetup& setup, DspState* state,
                        BlockMeters* meters) {
  if (Path() == BlockPath::kAvx2)
    ProcessFramesFloatAvx2(samples, frames, setup, state, meters);
  else
    Run<float, PairCoefficients>(samples, frames, setup, state, meters);
}

void ProcessFramesDouble(double* samples, uint32_t frames, const BlockSetup& setup, DspState* state,
                         BlockMeters* meters) {
  if (Path() == BlockPath::kAvx2)
    ProcessFramesDoubleAvx2(samples, frames, setup, state, meters);
  else
    Run<double, PairCoefficients>(samples, frames, setup, state, meters);
}
