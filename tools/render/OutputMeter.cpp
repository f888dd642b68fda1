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

// Two samples at a time as doubles, each magnitude times the format's scale (exact:
// 1 or 2^-15). Lane j holds sample i + j, so with two channels the lanes are the
// channels and with one they are alternate samples of it.
struct Float32Samples : Scalar<float> {
  static __m128d Load(const unsigned char* p) {
    return _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p))));
  }
};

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

// Four float samples: their magnitudes into peaks (the second operand of the max is
// kept when either is NaN, so a NaN never gets in) and, as -1 per lane, which of them
// lie beyond -1..1.
struct Float32Quad {
  __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  __m128 plusOne = _mm_set1_ps(1.0f), minusOne = _mm_set1_ps(-1.0f);
  __m128i Scan(const unsigned char* p, __m128* peaks) const {
    const __m128 x = _mm_loadu_ps(reinterpret_cast<const float*>(p));
    *peaks = _mm_max_ps(_mm_and_ps(x, magnitudeMask), *peaks);
    return _mm_castps_si128(_mm_or_ps(_mm_cmpgt_ps(x, plusOne), _mm_cmplt_ps(x, minusOne)));
  }
};

// Float samples in single precision: each magnitude, the peak (only ever a float's
// value) and the limits are floats, so every comparison is the one the doubles would
// make, with no sample widened. Four running peaks over sixteen samples a step keep
// the max's latency off the critical path; lane j of each is channel j % channels.
void ScanFloat32(const unsigned char* bytes, size_t frames, int channels, double* peak,
                 uint64_t* clips) {
  const size_t count = frames * static_cast<size_t>(channels);
  const Float32Quad quad;
  const float first = static_cast<float>(peak[0]);
  const float second = channels == 2 ? static_cast<float>(peak[1]) : first;
  __m128 peaks = _mm_set_ps(second, first, second, first);
  __m128 more[3] = {peaks, peaks, peaks};
  __m128i counts = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const unsigned char* p = bytes + i * 4;
    const __m128i beyond01 = _mm_add_epi32(quad.Scan(p, &peaks), quad.Scan(p + 16, &more[0]));
    const __m128i beyond23 =
        _mm_add_epi32(quad.Scan(p + 32, &more[1]), quad.Scan(p + 48, &more[2]));
    counts = _mm_sub_epi32(counts, _mm_add_epi32(beyond01, beyond23));
  }
  // No peak holds a NaN, so the order they merge in does not matter.
  peaks = _mm_max_ps(_mm_max_ps(peaks, more[0]), _mm_max_ps(more[1], more[2]));
  for (; i + 4 <= count; i += 4) counts = _mm_sub_epi32(counts, quad.Scan(bytes + i * 4, &peaks));
  alignas(16) float lanePeak[4];
  alignas(16) uint32_t laneClips[4];
  _mm_store_ps(lanePeak, peaks);
  _mm_store_si128(reinterpret_cast<__m128i*>(laneClips), counts);
  for (int lane = 0; lane < 4; ++lane) {
    const int c = lane % channels;
    if (lane < channels) {
      peak[c] = lanePeak[lane];
    } else if (lanePeak[lane] > peak[c]) {
      peak[c] = lanePeak[lane];
    }
    clips[c] += laneClips[lane];
  }
  for (; i < count; ++i) {
    const int c = static_cast<int>(i % static_cast<size_t>(channels));
    const double x = Float32Samples::One(bytes + i * 4);
    const double v = __builtin_fabs(x);
    if (v > peak[c]) peak[c] = v;
    if (x > 1.0 || x < -1.0) ++clips[c];
  }
}

// 16-bit samples as integers, sixteen a step: the peak is the largest of the highest
// sample and the lowest one's negation, over 32768 (exact); the clips are the samples at
// the limits, 32767 and -32768, counted per lane in 16 bits and moved to the totals
// before those can overflow. Lane j of each vector is channel j % channels.
void ScanPcm16(const unsigned char* bytes, size_t frames, int channels, double* peak,
               uint64_t* clips) {
  const size_t count = frames * static_cast<size_t>(channels);
  const __m128i top = _mm_set1_epi16(32767), bottom = _mm_set1_epi16(-32768);
  __m128i highs[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
  __m128i lows[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
  uint64_t laneClips[8] = {};
  size_t i = 0;
  while (i + 16 <= count) {
    __m128i counts = _mm_setzero_si128();
    // at most two a lane and step: 30000 steps stay within 16 bits
    const size_t end = count - i > 16 * 30000 ? i + 16 * 30000 : count;
    for (; i + 16 <= end; i += 16) {
      const __m128i* p = reinterpret_cast<const __m128i*>(bytes + 2 * i);
      const __m128i a = _mm_loadu_si128(p), b = _mm_loadu_si128(p + 1);
      highs[0] = _mm_max_epi16(highs[0], a);
      lows[0] = _mm_min_epi16(lows[0], a);
      highs[1] = _mm_max_epi16(highs[1], b);
      lows[1] = _mm_min_epi16(lows[1], b);
      const __m128i atA = _mm_or_si128(_mm_cmpeq_epi16(a, top), _mm_cmpeq_epi16(a, bottom));
      const __m128i atB = _mm_or_si128(_mm_cmpeq_epi16(b, top), _mm_cmpeq_epi16(b, bottom));
      counts = _mm_sub_epi16(_mm_sub_epi16(counts, atA), atB);
    }
    alignas(16) uint16_t lane[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lane), counts);
    for (int j = 0; j < 8; ++j) laneClips[j] += lane[j];
  }
  alignas(16) int16_t high[8], low[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(high), _mm_max_epi16(highs[0], highs[1]));
  _mm_store_si128(reinterpret_cast<__m128i*>(low), _mm_min_epi16(lows[0], lows[1]));
  int largest[2] = {0, 0};
  for (int j = 0; j < 8; ++j) {
    const int c = j % channels;
    const int magnitude = high[j] > -low[j] ? high[j] : -low[j];
    if (magnitude > largest[c]) largest[c] = magnitude;
    clips[c] += laneClips[j];
  }
  for (; i < count; ++i) {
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
