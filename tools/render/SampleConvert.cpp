#include "tools/render/SampleConvert.h"
#include <emmintrin.h>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

double Load(const unsigned char* p, SampleFormat f) {
  switch (f) {
    case SampleFormat::Pcm16: {
      int16_t s;
      std::memcpy(&s, p, 2);
      return s * 0.000030517578125;
    }
    case SampleFormat::Float32: {
      float s;
      std::memcpy(&s, p, 4);
      return s;
    }
    default: {
      double s;
      std::memcpy(&s, p, 8);
      return s;
    }
  }
}

void Store(double v, unsigned char* p, SampleFormat f) {
  switch (f) {
    case SampleFormat::Pcm16: {
      double scaled = v * 32768.0;
      // Compare in double first so huge values and NaN never reach the conversion.
      int16_t s = !(scaled > -32768.0) ? -32768
                  : scaled >= 32767.0  ? 32767
                                       : static_cast<int16_t>(static_cast<int32_t>(scaled));
      std::memcpy(p, &s, 2);
      break;
    }
    case SampleFormat::Float32: {
      float s = static_cast<float>(v);
      std::memcpy(p, &s, 4);
      break;
    }
    default: std::memcpy(p, &v, 8); break;
  }
}

// 16-bit to float, eight samples a step, by the same exact s × 2^-15 as Load: the
// usual preparation of a 16-bit file, and per sample the switches above cost more
// than the arithmetic.
__m128i Widen(__m128i pairs) { return _mm_srai_epi32(pairs, 16); }  // high halves, sign kept

template <SampleFormat To>
void FromPcm16(const unsigned char* in, size_t count, unsigned char* out) {
  const size_t outSize = To == SampleFormat::Float32 ? 4 : 8;
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
    const __m128i low = Widen(_mm_unpacklo_epi16(s, s)), high = Widen(_mm_unpackhi_epi16(s, s));
    if (To == SampleFormat::Float32) {
      const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
      float* to = reinterpret_cast<float*>(out + outSize * i);
      _mm_storeu_ps(to, _mm_mul_ps(_mm_cvtepi32_ps(low), scale));
      _mm_storeu_ps(to + 4, _mm_mul_ps(_mm_cvtepi32_ps(high), scale));
    } else {
      const __m128d scale = _mm_set1_pd(1.0 / 32768.0);
      double* to = reinterpret_cast<double*>(out + outSize * i);
      _mm_storeu_pd(to, _mm_mul_pd(_mm_cvtepi32_pd(low), scale));
      _mm_storeu_pd(to + 2, _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(low, 8)), scale));
      _mm_storeu_pd(to + 4, _mm_mul_pd(_mm_cvtepi32_pd(high), scale));
      _mm_storeu_pd(to + 6, _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(high, 8)), scale));
    }
  }
  for (; i < count; ++i) Store(Load(in + 2 * i, SampleFormat::Pcm16), out + outSize * i, To);
}

}  // namespace

bool ConvertSamples(const unsigned char* in, size_t count, SampleFormat from, SampleFormat to,
                    std::vector<unsigned char>* out) {
  const size_t inSize = static_cast<size_t>(BytesPerSample(from));
  const size_t outSize = static_cast<size_t>(BytesPerSample(to));
  try {
    out->resize(count * outSize);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (from == to) {
    if (count) std::memcpy(out->data(), in, count * inSize);
    return true;
  }
  unsigned char* dst = out->data();
  if (from == SampleFormat::Pcm16 && to == SampleFormat::Float32) {
    FromPcm16<SampleFormat::Float32>(in, count, dst);
    return true;
  }
  if (from == SampleFormat::Pcm16 && to == SampleFormat::Float64) {
    FromPcm16<SampleFormat::Float64>(in, count, dst);
    return true;
  }
  for (size_t i = 0; i < count; ++i) Store(Load(in + i * inSize, from), dst + i * outSize, to);
  return true;
}
