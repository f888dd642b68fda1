// The frame loop of the block entry points: filter each channel, mix, track clips
// and peaks, step the sweep and the coefficients. Plain state in, plain results out;
// no locks, no allocation, no virtual calls.
#pragma once
#include <cstdint>

#include "engine/Sweep.h"
#include "engine/WahFilter.h"

// Filter and sweep state carried from block to block.
struct DspState {
  WahCoefficients coefficients;
  WahChannel channel[2];
  double sweep;  // p
};

// What a block needs besides the samples.
struct BlockSetup {
  const DerivedValues* derived;
  SweepSetup sweep;
  double rate;  // r of the coefficient step
  bool stereo;
  const volatile int32_t* mode;  // the live "Mode", read at every frame
};

// What a block leaves for the meters.
struct BlockMeters {
  double peak1, peak2;  // largest output magnitudes of the block
  double level;         // w of the last frame
  double display;       // last shaped position L (unchanged for an empty block)
  bool clip1, clip2;    // an output sample of that channel went beyond +-1.0
};

void ProcessFramesFloat(float* samples, uint32_t frames, const BlockSetup& setup, DspState* state,
                        BlockMeters* meters);
void ProcessFramesDouble(double* samples, uint32_t frames, const BlockSetup& setup, DspState* state,
                         BlockMeters* meters);

// The instruction sets the frame loop is built for. The first block picks AVX2 when
// the processor has it (four frames per coefficient operation), else SSE2; both give
// the same results bit for bit. Tests force each in turn.
enum class BlockPath { kSse2, kAvx2 };
bool BlockPathAvailable(BlockPath path);
// For every later block; false (and no change) when the processor lacks it.
bool SelectBlockPath(BlockPath path);
BlockPath CurrentBlockPath();

// After AVX2 code, before the caller's own: leaves the vector state as code that never
// used AVX finds it (nothing to do in a 64-bit build).
void LeaveAvx2State();

// The AVX2 build of the frame loop (BlockProcessAvx2.cpp); only on processors that have it.
void ProcessFramesFloatAvx2(float* samples, uint32_t frames, const BlockSetup& setup,
                            DspState* state, BlockMeters* meters);
void ProcessFramesDoubleAvx2(double* samples, uint32_t frames, const BlockSetup& setup,
                             DspState* state, BlockMeters* meters);
