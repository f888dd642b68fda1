// The fourteen engineering values of the effect as one block: what every setter,
// preset, setup and saved record holds. No platform header, so the signal path and
// the plug-in builds for other hosts share it with the COM interface.
#pragma once
#include <cstdint>

enum { kParamCount = 14 };

// The fourteen engineering values in parameter index order, 56 bytes, no header.
struct ParamBlock {
  int32_t v[kParamCount];
};
static_assert(sizeof(ParamBlock) == 56, "ParamBlock is 56 bytes");
