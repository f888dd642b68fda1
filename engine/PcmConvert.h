// The 16-bit path around the float block entry: samples become floats s * 2^-15 and
// come back as f * 32768 truncated toward zero and saturated, so a sample the engine
// leaves untouched survives both conversions unchanged.
#pragma once
#include <windows.h>

void ConvertPcm16ToFloat(const INT16* in, float* out, DWORD count);
void ConvertFloatToPcm16(const float* in, INT16* out, DWORD count);
