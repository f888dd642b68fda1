#include "engine/PcmConvert.h"

void ConvertPcm16ToFloat(const INT16* in, float* out, DWORD count) {
  for (DWORD i = 0; i < count; ++i) out[i] = static_cast<float>(in[i] * 0.000030517578125);
}

void ConvertFloatToPcm16(const float* in, INT16* out, DWORD count) {
  for (DWORD i = 0; i < count; ++i) {
    const double v = static_cast<double>(in[i]) * 32768.0;
    INT16 s;
    if (v != v) {
      s = 0;  // NaN has no integer value; silence is the safe answer
    } else if (v >= 32767.0) {
      s = 32767;
    } else if (v <= -32768.0) {
      s = -32768;
    } else {
      s = static_cast<INT16>(static_cast<int>(v));  // truncates toward zero
    }
    out[i] = s;
  }
}
