// The 16-bit path around the float block entry: samples become floats s * 2^-15 and
// come back as f * 32768 truncated toward zero and saturated, so a sample the engine
// leaves untouched survives both conversions unchanged.
#pragma once
#include <cstdint>

void ConvertPcm16ToFloat(const int16_t* in, float* out, uint32_t count);
void ConvertFloatToPcm16(const float* in, int16_t* out, uint32_t count);
