#include "engine/PcmConvert.h"

#include "engine/BlockProcess.h"
#include "engine/PcmLoops.h"

// Each loop is built twice: for any SSE2 processor, and in VEX encoding beside the
// AVX2 frame loop, whose processors run older SSE encodings slower right after it.
namespace {

void ToFloatSse2(const int16_t* in, float* out, uint32_t count) { ToFloatLoop(in, out, count); }
void ToPcmSse2(const float* in, int16_t* out, uint32_t count) { ToPcmLoop(in, out, count); }
__attribute__((target("avx2"))) void ToFloatAvx2(const int16_t* in, float* out, uint32_t count) {
  ToFloatLoop(in, out, count);
}
__attribute__((target("avx2"))) void ToPcmAvx2(const float* in, int16_t* out, uint32_t count) {
  ToPcmLoop(in, out, count);
}

}  // namespace

void ConvertPcm16ToFloat(const int16_t* in, float* out, uint32_t count) {
  if (CurrentBlockPath() != BlockPath::kSse2) {
    ToFloatAvx2(in, out, count);
    LeaveAvx2State();
  } else
    ToFloatSse2(in, out, count);
}

void ConvertFloatToPcm16(const float* in, int16_t* out, uint32_t count) {
  if (CurrentBlockPath() != BlockPath::kSse2) {
    ToPcmAvx2(in, out, count);
    LeaveAvx2State();
  } else
    ToPcmSse2(in, out, count);
}
