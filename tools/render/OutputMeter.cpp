#include "tools/render/OutputMeter.h"
#include <emmintrin.h>
#include <cstring>

namespace {

// One sample of type T widened to double (for the samples a vector loop leaves over).
template <typename T>
struct Scalar {
  static double One(const unsigned char* p) {
    T s;
    std::memcpy(&s, p, sizeof s);
    return s;
  }
  static constexpr size_t kBytes = sizeof(T);
};

// Two samples at a time as doubles. Lane j holds sample i + j, so with two channels the
// lanes are the channels and with one they are alternate samples of it.
struct Float64Samples : Scalar<double> {
  static __m128d Load(const unsigned char* p) {
    return _mm_loadu_pd(reinterpret_cast<const double*>(p));
  }
};

// Peak: the largest magnitude (a NaN never replaces it); clips: the scaled samples
// above `high` or below `low` (never a NaN).
template <typename Samples>
void Scan(const unsigned char* bytes, size_t frames, int channels, double scale, double low,
          double high, double* peak, uint64_t* clips) {
  const size_t count = frames * static_cast<size_t>(channels);
  const __m128d magnitudeMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
  const __m128d scales = _mm_set1_pd(scale), lows = _mm_set1_pd(low), highs = _mm_set1_pd(high);
  __m128d peaks = channels == 2 ? _mm_set_pd(peak[1], peak[0]) : _mm_set1_pd(peak[0]);
  __m128i counts = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 2 <= count; i += 2) {
    const __m128d x = _mm_mul_pd(Samples::Load(bytes + i * Samples::kBytes), scales);
    peaks =
        _mm_max_pd(_mm_and_pd(x, magnitudeMask), peaks);  // the second operand when either is NaN
    const __m128d beyond = _mm_or_pd(_mm_cmpgt_pd(x, highs), _mm_cmplt_pd(x, lows));
    counts = _mm_sub_epi64(counts, _mm_castpd_si128(beyond));
  }
  alignas(16) double lanePeak[2];
  alignas(16) uint64_t laneClips[2];
  _mm_store_pd(lanePeak, peaks);
  _mm_store_si128(reinterpret_cast<__m128i*>(laneClips), counts);
  if (channels == 2) {
    peak[0] = lanePeak[0], peak[1] = lanePeak[1];
    clips[0] += laneClips[0], clips[1] += laneClips[1];
  } else {
    peak[0] = lanePeak[1] > lanePeak[0] ? lanePeak[1] : lanePeak[0];
    clips[0] += laneClips[0] + laneClips[1];
  }
  for (; i < count; ++i) {
    const int c = static_cast<int>(i % static_cast<size_t>(channels));
    const double x = Samples::One(bytes + i * Samples::kBytes) * scale;
    const double v = __builtin_fabs(x);
    if (v > peak[c]) peak[c] = v;
    if (x > high || x < low) ++clips[c];
  }
}

// Float samples in single precision: each magnitude, the peak (only ever a float's
// value) and the limit are floats, so every comparison is the one the doubles would
// make, with no sample widened. A magnitude beyond 1 is a clip (a NaN's is neither
// larger nor a clip: the max keeps its second operand when either is NaN). Four running
// peaks over sixteen samples a step keep the max's latency off the critical path; lane
// j of each is channel j % channels. Clips are rare: they are counted in a second pass,
// only when this call's peak shows some.
void ScanFloat32(const unsigned char* bytes, size_t frames, int channels, double* peak,
                 uint64_t* clips) {
  const size_t count = frames * static_cast<size_t>(channels);
  const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128 one = _mm_set1_ps(1.0f);
  const float* x = reinterpret_cast<const float*>(bytes);
  // Four named peaks (not an array, which the compiler keeps in memory).
  __m128 p0 = _mm_setzero_ps(), p1 = p0, p2 = p0, p3 = p0;
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    p0 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(x + i), magnitudeMask), p0);
    p1 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(x + i + 4), magnitudeMask), p1);
    p2 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(x + i + 8), magnitudeMask), p2);
    p3 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(x + i + 12), magnitudeMask), p3);
  }
  // No peak holds a NaN, so the order they merge in does not matter.
  __m128 all = _mm_max_ps(_mm_max_ps(p0, p1), _mm_max_ps(p2, p3));
  for (; i + 4 <= count; i += 4)
    all = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(x + i), magnitudeMask), all);
  const size_t vectorEnd = i;
  if (_mm_movemask_ps(_mm_cmpgt_ps(all, one)) != 0) {
    __m128i counts = _mm_setzero_si128();
    for (i = 0; i < vectorEnd; i += 4) {
      const __m128 v = _mm_and_ps(_mm_loadu_ps(x + i), magnitudeMask);
      counts = _mm_sub_epi32(counts, _mm_castps_si128(_mm_cmpgt_ps(v, one)));
    }
    alignas(16) uint32_t laneClips[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(laneClips), counts);
    for (int lane = 0; lane < 4; ++lane) clips[lane % channels] += laneClips[lane];
  }
  alignas(16) float lanePeak[4];
  _mm_store_ps(lanePeak, all);
  for (int lane = 0; lane < 4; ++lane)
    if (lanePeak[lane] > peak[lane % channels]) peak[lane % channels] = lanePeak[lane];
  for (i = vectorEnd; i < count; ++i) {
    const int c = static_cast<int>(i % static_cast<size_t>(channels));
    const double v = __builtin_fabs(Scalar<float>::One(bytes + i * 4));
    if (v > peak[c]) peak[c] = v;
    if (v > 1.0) ++clips[c];
  }
}

// 16-bit samples as integers, sixteen a step: the peak is the largest of the highest
// sample and the lowest one's negation, over 32768 (exact). Clips are the samples at the
// limits, 32767 and -32768; they are rare, so they are counted in a second pass, only
// when this call reached a limit, per lane in 16 bits moved to the totals before those
// can overflow. Lane j of each vector is channel j % channels.
void ScanPcm16(const unsigned char* bytes, size_t frames, int channels, double* peak,
               uint64_t* clips) {
  const size_t count = frames * static_cast<size_t>(channels);
  const __m128i* x = reinterpret_cast<const __m128i*>(bytes);
  // Named, not arrays, so they stay in registers.
  __m128i high0 = _mm_setzero_si128(), high1 = high0, low0 = high0, low1 = high0;
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i a = _mm_loadu_si128(x + i / 8), b = _mm_loadu_si128(x + i / 8 + 1);
    high0 = _mm_max_epi16(high0, a);
    low0 = _mm_min_epi16(low0, a);
    high1 = _mm_max_epi16(high1, b);
    low1 = _mm_min_epi16(low1, b);
  }
  const size_t vectorEnd = i;
  const __m128i top = _mm_set1_epi16(32767), bottom = _mm_set1_epi16(-32768);
  const __m128i high = _mm_max_epi16(high0, high1), low = _mm_min_epi16(low0, low1);
  const __m128i atLimit = _mm_or_si128(_mm_cmpeq_epi16(high, top), _mm_cmpeq_epi16(low, bottom));
  if (_mm_movemask_epi8(atLimit) != 0) {
    for (size_t at = 0; at < vectorEnd;) {
      __m128i counts = _mm_setzero_si128();
      // at most one a lane and step: 60000 steps stay within 16 bits
      const size_t end = vectorEnd - at > 8 * 60000 ? at + 8 * 60000 : vectorEnd;
      for (; at < end; at += 8) {
        const __m128i v = _mm_loadu_si128(x + at / 8);
        counts = _mm_sub_epi16(counts,
                               _mm_or_si128(_mm_cmpeq_epi16(v, top), _mm_cmpeq_epi16(v, bottom)));
      }
      alignas(16) uint16_t lane[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(lane), counts);
      for (int j = 0; j < 8; ++j) clips[j % channels] += lane[j];
    }
  }
  alignas(16) int16_t highs[8], lows[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(highs), high);
  _mm_store_si128(reinterpret_cast<__m128i*>(lows), low);
  int largest[2] = {0, 0};
  for (int j = 0; j < 8; ++j) {
    const int c = j % channels;
    const int magnitude = highs[j] > -lows[j] ? highs[j] : -lows[j];
    if (magnitude > largest[c]) largest[c] = magnitude;
  }
  for (i = vectorEnd; i < count; ++i) {
    const int c = static_cast<int>(i % static_cast<size_t>(channels));
    int16_t s;
    std::memcpy(&s, bytes + 2 * i, sizeof s);
    const int magnitude = s < 0 ? -s : s;
    if (magnitude > largest[c]) largest[c] = magnitude;
    if (s == 32767 || s == -32768) ++clips[c];
  }
  for (int c = 0; c < channels; ++c) {
    const double v = largest[c] / 32768.0;
    if (v > peak[c]) peak[c] = v;
  }
}

}  // namespace

void OutputMeter::Add(const void* data, size_t frames) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  switch (m_format.sample) {
    case SampleFormat::Pcm16: ScanPcm16(bytes, frames, m_format.channels, m_peak, m_clips); break;
    case SampleFormat::Float32:
      ScanFloat32(bytes, frames, m_format.channels, m_peak, m_clips);
      break;
    case SampleFormat::Float64:
      Scan<Float64Samples>(bytes, frames, m_format.channels, 1.0, -1.0, 1.0, m_peak, m_clips);
      break;
  }
}
