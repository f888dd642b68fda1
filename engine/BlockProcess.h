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
// 16-bit samples, a chunk at a time through float and back by the rules of PcmConvert.h:
// the same results as converting the whole block, running it as float and converting back.
void ProcessFramesPcm16(int16_t* samples, uint32_t frames, const BlockSetup& setup, DspState* state,
                        BlockMeters* meters);

// The instruction sets the frame loop is built for. The first block picks AVX-512 when
// the processor has it (eight frames per coefficient operation), else AVX2 (four), else
// SSE2; all give the same results bit for bit. Tests force each in turn.
enum class BlockPath { kSse2, kAvx2, kAvx512 };
constexpr BlockPath kEveryBlockPath[] = {BlockPath::kSse2, BlockPath::kAvx2, BlockPath::kAvx512};
// "sse2", "avx2", "avx512".
const char* BlockPathName(BlockPath path);
bool BlockPathAvailable(BlockPath path);
// For every later block; false (and no change) when the processor lacks it.
bool SelectBlockPath(BlockPath path);
BlockPath CurrentBlockPath();

// After AVX2 or AVX-512 code, before the caller's own: leaves the vector state as code that never
// used AVX finds it (nothing to do in a 64-bit build).
void LeaveAvx2State();

// The AVX2 build of the frame loop (BlockProcessAvx2.cpp); only on processors that have it.
void ProcessFramesFloatAvx2(float* samples, uint32_t frames, const BlockSetup& setup,
                            DspState* state, BlockMeters* meters);
void ProcessFramesDoubleAvx2(double* samples, uint32_t frames, const BlockSetup& setup,
                             DspState* state, BlockMeters* meters);
void ProcessFramesPcm16Avx2(int16_t* samples, uint32_t frames, const BlockSetup& setup,
                            DspState* state, BlockMeters* meters);

// The AVX-512 build of the frame loop (BlockProcessAvx512.cpp); only on processors that have it.
void ProcessFramesFloatAvx512(float* samples, uint32_t frames, const BlockSetup& setup,
                              DspState* state, BlockMeters* meters);
void ProcessFramesDoubleAvx512(double* samples, uint32_t frames, const BlockSetup& setup,
                               DspState* state, BlockMeters* meters);
void ProcessFramesPcm16Avx512(int16_t* samples, uint32_t frames, const BlockSetup& setup,
                              DspState* state, BlockMeters* meters);
