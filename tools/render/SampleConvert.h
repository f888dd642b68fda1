// Converts interleaved samples between the three formats the effect takes.
// 16-bit to float is s × 2^-15 (exact); float to 16-bit is × 32768, truncated toward
// zero and clamped, the same rule the effect uses for its own 16-bit path.
#pragma once
#include <cstddef>
#include <vector>
#include "tools/render/AudioFormat.h"

// Converts count samples from `from` to `to`; out is resized to fit.
// Returns false when out cannot be allocated.
bool ConvertSamples(const unsigned char* in, size_t count, SampleFormat from, SampleFormat to,
                    std::vector<unsigned char>* out);
