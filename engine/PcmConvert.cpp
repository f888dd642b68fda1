#include "engine/PcmConvert.h"

#include <emmintrin.h>

#include "engine/BlockProcess.h"
#include "engine/ForceInline.h"

// Both directions run in float, four or eight samples per SSE2 step. That is exact:
// every 16-bit value and every product with 2^-15 or 2^15 is a float, and a float
// too large for the product saturates either way.
namespace {

constexpr float kToFloat = 0.000030517578125f;  // 2^-15
constexpr float kToPcm = 32768.0f;

KV_ALWAYS_INLINE int16_t ToPcm(float f) {
  const float v = f * kToPcm;
  if (v != v) return 0;  // NaN has no integer value; silence is the safe answer
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return static_cast<int16_t>(static_cast<int>(v));  // truncates toward zero
}

// Each loop is built twice: for any SSE2 processor, and in VEX encoding beside the
// AVX2 frame loop, whose processors run older SSE encodings slower right after it.
KV_ALWAYS_INLINE void ToFloatLoop(const int16_t* in, float* out, uint32_t count) {
  const __m128 scale = _mm_set1_ps(kToFloat);
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    // Sign-extend each half to 32 bits: put the sample in the high word, shift back.
    const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(s, s), 16);
    const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(s, s), 16);
    _mm_storeu_ps(out + i, _mm_mul_ps(_mm_cvtepi32_ps(low), scale));
    _mm_storeu_ps(out + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(high), scale));
  }
  for (; i < count; ++i) out[i] = static_cast<float>(in[i]) * kToFloat;
}

KV_ALWAYS_INLINE void ToPcmLoop(const float* in, int16_t* out, uint32_t count) {
  const __m128 scale = _mm_set1_ps(kToPcm);
  const __m128 top = _mm_set1_ps(32767.0f), bottom = _mm_set1_ps(-32768.0f);
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m128 a = _mm_mul_ps(_mm_loadu_ps(in + i), scale);
    __m128 b = _mm_mul_ps(_mm_loadu_ps(in + i + 4), scale);
    a = _mm_and_ps(a, _mm_cmpord_ps(a, a));  // NaN -> 0
    b = _mm_and_ps(b, _mm_cmpord_ps(b, b));
    a = _mm_min_ps(_mm_max_ps(a, bottom), top);
    b = _mm_min_ps(_mm_max_ps(b, bottom), top);
    const __m128i packed = _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_cvttps_epi32(b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
  }
  for (; i < count; ++i) out[i] = ToPcm(in[i]);
}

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
  if (CurrentBlockPath() == BlockPath::kAvx2) {
    ToFloatAvx2(in, out, count);
    LeaveAvx2State();
  } else
    ToFloatSse2(in, out, count);
}

void ConvertFloatToPcm16(const float* in, int16_t* out, uint32_t count) {
  if (CurrentBlockPath() == BlockPath::kAvx2) {
    ToPcmAvx2(in, out, count);
    LeaveAvx2State();
  } else
    ToPcmSse2(in, out, count);
}
