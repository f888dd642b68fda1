/*
 * Turns a buffer of samples from one format into another. ConvertSamples sizes the output first,
 * then picks the cheapest route: a plain copy for equal formats, block conversions out of 16-bit,
 * and for the remaining pairs a Load and Store per sample with double as the middle form. The
 * buffers are raw bytes, so single samples go through memcpy and need no alignment.
 */
#include "tools/render/SampleConvert.h"
#include <emmintrin.h>
#include <cstdint>
#include <cstring>
#include <new>
#include "engine/PcmConvert.h"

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

// In the 16-bit case the negated test also catches NaN, which fails every comparison and so
// becomes -32768. For example 1.0 scales to 32768 and is clamped to 32767, 0.5 gives 16384, and a
// scaled -1.5 truncates to -1.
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

// 16-bit to double, eight samples a step, by the same exact s × 2^-15 as Load: per
// sample the switches above cost more than the arithmetic. (To float, the engine's own
// 16-bit conversion does the same.)
__m128i Widen(__m128i pairs) { return _mm_srai_epi32(pairs, 16); }  // high halves, sign kept

void Pcm16ToFloat64(const unsigned char* in, size_t count, unsigned char* out) {
  const __m128d scale = _mm_set1_pd(1.0 / 32768.0);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
    // Unpacking s with itself puts each sample in both halves of a 32-bit lane, and Widen's
    // arithmetic shift then leaves the sign-extended value.
    const __m128i low = Widen(_mm_unpacklo_epi16(s, s)), high = Widen(_mm_unpackhi_epi16(s, s));
    double* to = reinterpret_cast<double*>(out + 8 * i);
    _mm_storeu_pd(to, _mm_mul_pd(_mm_cvtepi32_pd(low), scale));
    // The conversion to double reads just the two low lanes, so the upper pair is shifted down by
    // 8 bytes first.
    _mm_storeu_pd(to + 2, _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(low, 8)), scale));
    _mm_storeu_pd(to + 4, _mm_mul_pd(_mm_cvtepi32_pd(high), scale));
    _mm_storeu_pd(to + 6, _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(high, 8)), scale));
  }
  // The last count % 8 samples go one at a time: of 11 samples, three arrive here.
  for (; i < count; ++i)
    Store(Load(in + 2 * i, SampleFormat::Pcm16), out + 8 * i, SampleFormat::Float64);
}

// The engine's conversion counts in DWORDs: a larger count goes in parts.
void Pcm16ToFloat32(const unsigned char* in, size_t count, unsigned char* out) {
  // 2^30 samples, which fits a DWORD; done counts samples, not bytes.
  const size_t kPart = 0x40000000;
  for (size_t done = 0; done < count; done += kPart) {
    const size_t n = count - done < kPart ? count - done : kPart;
    ConvertPcm16ToFloat(reinterpret_cast<const INT16*>(in) + done,
                        reinterpret_cast<float*>(out) + done, static_cast<DWORD>(n));
  }
}

}  // namespace

// in must not point into *out, because the resize may move that memory before it is read.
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
    // With no samples the vector's data pointer may be null, which memcpy must not be given.
    if (count) std::memcpy(out->data(), in, count * inSize);
    return true;
  }
  unsigned char* dst = out->data();
  if (from == SampleFormat::Pcm16 && to == SampleFormat::Float32) {
    Pcm16ToFloat32(in, count, dst);
    return true;
  }
  if (from == SampleFormat::Pcm16 && to == SampleFormat::Float64) {
    Pcm16ToFloat64(in, count, dst);
    return true;
  }
  for (size_t i = 0; i < count; ++i) Store(Load(in + i * inSize, from), dst + i * outSize, to);
  return true;
}
