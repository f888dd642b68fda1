/*
 * Turns a host's curve segments into one parameter value for a given stream time. AddSegments
 * snaps times to frame starts, sorts, removes duplicates and drops what has passed; UpdateValue
 * then searches that sorted array, evaluates the segment in force and stores the result for
 * CurrentValue to read. A static value takes precedence until an evaluation falls inside a
 * segment. The array and the last evaluated time change only under the envelope lock, while the
 * values and flags are atomics that SetValue writes without it. SetDescriptor has to come before
 * any conversion, since the conversions divide by the descriptor's ranges.
 */
#include "host/automation/ParamEnvelope.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FrameTime.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A byte comparison: 0.0 and -0.0 differ, and segments that differ only in curve or flags both
// stay.
bool SameSegment(const MP_ENVELOPE_SEGMENT& a, const MP_ENVELOPE_SEGMENT& b) {
  return std::memcmp(&a, &b, sizeof(MP_ENVELOPE_SEGMENT)) == 0;
}

// The distance b - a for a <= b, exact even where the signed difference would overflow.
double Distance(REFERENCE_TIME a, REFERENCE_TIME b) {
  // Unsigned subtraction wraps modulo 2^64, so a = -1 and b = INT64_MAX still give 2^63.
  return static_cast<double>(static_cast<uint64_t>(b) - static_cast<uint64_t>(a));
}

// Lets TermsOf compare values by bit pattern, so a NaN matches itself and cannot defeat the cache.
DWORD FloatBits(float f) {
  DWORD bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

}  // namespace

CParamEnvelope::CParamEnvelope() { std::memset(&m_descriptor, 0, sizeof m_descriptor); }

// The array comes from realloc, so it goes back through free, not delete[].
CParamEnvelope::~CParamEnvelope() { std::free(m_segments); }

void CParamEnvelope::SetDescriptor(const ParamDescriptor* descriptor) {
  std::memcpy(&m_descriptor, descriptor, sizeof m_descriptor);
  m_terms.valid = false;  // they depend on the conversion
  // The neutral value has to be stored first, because AdoptIfEmpty copies it into the static
  // value.
  m_envelopeValue.store(ToInternal(m_descriptor.info.mpdNeutralValue), std::memory_order_relaxed);
  AdoptIfEmpty();
}

float CParamEnvelope::ToInternal(float external) const {
  const MP_PARAMINFO& info = m_descriptor.info;
  if (info.mpType == MPT_BOOL) return external >= 0.5f ? 1.0f : 0.0f;
  // Linear map in double, without clamping: external 25 in 0..100 onto internal -10..10 gives -10
  // + 0.25 * 20 = -5, and 150 gives 20. The external range must not be empty.
  const double scaled =
      m_descriptor.internalMin +
      (static_cast<double>(external) - info.mpdMinValue) /
          (static_cast<double>(info.mpdMaxValue) - info.mpdMinValue) *
          (static_cast<double>(m_descriptor.internalMax) - m_descriptor.internalMin);
  if (info.mpType == MPT_FLOAT) return static_cast<float>(scaled);
  // Types other than float and bool round to whole numbers, halves upward: 2.5 gives 3, -2.5 gives
  // -2.
  return static_cast<float>(std::floor(scaled + 0.5));
}

float CParamEnvelope::ToExternal(float internal) const {
  const MP_PARAMINFO& info = m_descriptor.info;
  if (info.mpType == MPT_BOOL) return internal;
  return static_cast<float>(
      info.mpdMinValue +
      (static_cast<double>(internal) - m_descriptor.internalMin) /
          (static_cast<double>(m_descriptor.internalMax) - m_descriptor.internalMin) *
          (static_cast<double>(info.mpdMaxValue) - info.mpdMinValue));
}

void CParamEnvelope::AdoptIfEmpty() {
  // Segments, an existing static value or a capture each take precedence over adopting the
  // envelope value.
  if (m_count != 0 || IsStatic() || IsCapturing()) return;
  m_staticValue.store(m_envelopeValue.load(std::memory_order_relaxed), std::memory_order_relaxed);
  m_staticFlag.store(TRUE, std::memory_order_relaxed);
}

HRESULT CParamEnvelope::SetValue(MP_DATA external) {
  const float v = ToInternal(external);
  // The value goes in before the flag, so a lock-free reader never pairs the flag with
  // an older static value.
  m_staticValue.store(v, std::memory_order_relaxed);
  // Kept in step so that a reader sees this value, not an older one, when UpdateValue clears the
  // static flag before storing its own result.
  m_envelopeValue.store(v, std::memory_order_relaxed);
  m_staticFlag.store(TRUE, std::memory_order_relaxed);
  return S_OK;
}

HRESULT CParamEnvelope::GetValue(MP_DATA* external) const {
  if (external == nullptr) return E_POINTER;
  *external = ToExternal(CurrentValue());
  return S_OK;
}

// Makes room for extra more segments before anything changes, so a refused request
// leaves the envelope exactly as it was.
bool CParamEnvelope::Reserve(DWORD extra) {
  // Subtracting from the limit avoids the overflow that m_count + extra could give.
  if (extra > kMaxSegments - m_count) return false;
  const DWORD needed = m_count + extra;
  if (needed <= m_capacity) return true;
  const DWORD doubled = m_capacity > kMaxSegments / 2 ? kMaxSegments : m_capacity * 2;
  // Tries doubling first to keep repeated adds cheap, then the bare need. With capacity 8, 7
  // segments and 3 more, it asks for 16 and, if refused, for 10.
  for (DWORD capacity : {std::max(needed, doubled), needed}) {
    void* grown =
        std::realloc(m_segments, static_cast<size_t>(capacity) * sizeof(MP_ENVELOPE_SEGMENT));
    // A failed realloc leaves the old block intact, so m_segments and m_capacity still match.
    if (grown != nullptr) {
      m_segments = static_cast<MP_ENVELOPE_SEGMENT*>(grown);
      m_capacity = capacity;
      return true;
    }
  }
  return false;
}

void CParamEnvelope::AppendSnapped(const MP_ENVELOPE_SEGMENT& given, double samplesPer100ns,
                                   REFERENCE_TIME* minStart) {
  MP_ENVELOPE_SEGMENT copy = given;
  // At 44 100 Hz, time 1000 lies in frame 4 (4.41 truncated) and snaps to 907.
  copy.rtStart = SnapToFrameStart(given.rtStart, samplesPer100ns);
  copy.rtEnd = SnapToFrameStart(given.rtEnd, samplesPer100ns);
  *minStart = std::min(*minStart, copy.rtStart);
  // Reserve must already have made room; there is no bounds check here.
  m_segments[m_count++] = copy;
}

// Sorts by start time and keeps one of each set of identical segments. Identical
// segments share their start time, so after the sort they lie in one run.
void CParamEnvelope::SortAndDropDuplicates() {
  std::sort(m_segments, m_segments + m_count,
            [](const MP_ENVELOPE_SEGMENT& a, const MP_ENVELOPE_SEGMENT& b) {
              return a.rtStart < b.rtStart;
            });
  DWORD kept = 0;
  DWORD runStart = 0;
  for (DWORD i = 0; i < m_count; ++i) {
    const MP_ENVELOPE_SEGMENT segment = m_segments[i];
    // A new start time opens a new run, so the duplicate search below compares only with kept
    // segments that share this start.
    if (kept > 0 && m_segments[kept - 1].rtStart != segment.rtStart) runStart = kept;
    bool duplicate = false;
    for (DWORD j = runStart; j < kept && !duplicate; ++j)
      duplicate = SameSegment(m_segments[j], segment);
    // kept never exceeds i, so compacting in place overwrites only entries already read.
    if (!duplicate) m_segments[kept++] = segment;
  }
  m_count = kept;
}

// Drops the segments before the one in force at time, except the one just before it.
void CParamEnvelope::PruneBefore(REFERENCE_TIME time) {
  const int k = FindSegmentLocked(time);
  if (k < 2) return;
  // With k = 5, four segments go: old index 4 becomes 0 and the one in force becomes 1.
  const DWORD dropped = static_cast<DWORD>(k - 1);
  std::memmove(m_segments, m_segments + dropped, (m_count - dropped) * sizeof(MP_ENVELOPE_SEGMENT));
  m_count -= dropped;
}

HRESULT CParamEnvelope::AddSegments(DWORD count, const MP_ENVELOPE_SEGMENT* segments,
                                    double samplesPer100ns) {
  CAutoLock lock(this);
  // Tested before the pointer, so a null array with a zero count gives S_FALSE.
  if (count == 0) return S_FALSE;
  if (segments == nullptr) return E_POINTER;
  // The negated test also catches NaN, which would otherwise spoil every snapped time.
  if (!(std::isfinite(samplesPer100ns) && samplesPer100ns > 0.0))
    samplesPer100ns = kFallbackSamplesPer100ns;
  if (!Reserve(count)) return E_OUTOFMEMORY;

  REFERENCE_TIME minStart = INT64_MAX;
  for (DWORD i = 0; i < count; ++i) AppendSnapped(segments[i], samplesPer100ns, &minStart);
  SortAndDropDuplicates();
  // Prunes only when every new segment starts after the last evaluated time; one starting at or
  // before it leaves the earlier segments in place.
  if (minStart > m_lastTime) PruneBefore(m_lastTime);
  return S_OK;
}

HRESULT CParamEnvelope::FlushSegments(REFERENCE_TIME start, REFERENCE_TIME end) {
  CAutoLock lock(this);
  DWORD kept = 0;
  for (DWORD i = 0; i < m_count; ++i) {
    const MP_ENVELOPE_SEGMENT& segment = m_segments[i];
    // Segments that merely touch the range survive: flushing 100..200 keeps 50..100 and 200..300.
    // The loop preserves order, so no new sort is needed.
    const bool overlaps = start < segment.rtEnd && end > segment.rtStart;
    if (!overlaps) m_segments[kept++] = segment;
  }
  m_count = kept;
  m_lastTime = 0;
  // If nothing is left, the last envelope value becomes the static one.
  AdoptIfEmpty();
  return S_OK;
}

// The index holds only until the next add or flush changes the list.
int CParamEnvelope::FindSegment(REFERENCE_TIME time) {
  CAutoLock lock(this);
  return FindSegmentLocked(time);
}

int CParamEnvelope::FindSegmentLocked(REFERENCE_TIME time) const {
  if (m_count == 0) return -1;
  if (time >= m_segments[m_count - 1].rtStart) return static_cast<int>(m_count - 1);
  // The first segment starting after time; the one before it is in force.
  const MP_ENVELOPE_SEGMENT* after = std::upper_bound(
      m_segments, m_segments + m_count, time,
      [](REFERENCE_TIME t, const MP_ENVELOPE_SEGMENT& s) { return t < s.rtStart; });
  // For starts 0, 100, 200, both time 100 and time 150 give 1; a time before the first start gives
  // -1.
  return static_cast<int>(after - m_segments) - 1;
}

const CParamEnvelope::SegmentTerms& CParamEnvelope::TermsOf(const MP_ENVELOPE_SEGMENT& segment) {
  const DWORD startBits = FloatBits(segment.valStart), endBits = FloatBits(segment.valEnd);
  SegmentTerms& k = m_terms;
  // Matches by content, not address, because sorting, pruning and realloc move segments about. The
  // curve is not compared since no term depends on it.
  if (k.valid && k.rtStart == segment.rtStart && k.rtEnd == segment.rtEnd &&
      k.valStartBits == startBits && k.valEndBits == endBits)
    return k;
  k.valid = true;
  k.rtStart = segment.rtStart;
  k.rtEnd = segment.rtEnd;
  k.valStartBits = startBits;
  k.valEndBits = endBits;
  const double span = Distance(segment.rtStart, segment.rtEnd);
  k.positiveSpan = span > 0.0;
  k.spanSeconds = span / kUnitsPerSecond;
  k.a = ToInternal(segment.valStart);
  k.b = ToInternal(segment.valEnd);
  k.d = k.b - k.a;
  return k;
}

void CParamEnvelope::EvaluateInside(const MP_ENVELOPE_SEGMENT& segment, REFERENCE_TIME time) {
  // UpdateValue calls this only for a time from rtStart to rtEnd, so x below stays within 0..1.
  const SegmentTerms& k = TermsOf(segment);
  // A segment of zero length gives its start value rather than 0 / 0.
  const double x =
      k.positiveSpan ? (Distance(segment.rtStart, time) / kUnitsPerSecond) / k.spanSeconds : 0.0;
  const double a = k.a;
  const double b = k.b;
  const double d = k.d;
  double value;
  // For a = 0, b = 8 and x = 0.25: linear gives 2, square 0.5, inverse square 3.5 and sine about
  // 1.17. Unknown curve codes take the sine branch.
  switch (segment.iCurve) {
    case MP_CURVE_JUMP: value = a; break;
    case MP_CURVE_LINEAR: value = a + x * d; break;
    case MP_CURVE_SQUARE: value = a + x * x * d; break;
    case MP_CURVE_INVSQUARE: value = b - (1.0 - x) * (1.0 - x) * d; break;
    default: value = a + d * (1.0 + std::sin(kPi * (x - 0.5))) / 2.0; break;
  }
  // Not rounded, so integer parameters also pass through fractional values between the two ends.
  m_envelopeValue.store(static_cast<float>(value), std::memory_order_relaxed);
}

void CParamEnvelope::EvaluateOutside(int k, REFERENCE_TIME time) {
  if (k < 0) return;  // no segment has started: the value stays
  const MP_ENVELOPE_SEGMENT& segment = m_segments[k];
  const float endValue = static_cast<float>(TermsOf(segment).b);
  m_envelopeValue.store(endValue, std::memory_order_relaxed);
  // The first evaluation past the end of a segment carries its end value into a static
  // value set meanwhile, unless a capture holds the user's value.
  if (time > segment.rtEnd && m_lastTime < segment.rtEnd && !IsCapturing() && IsStatic())
    m_staticValue.store(endValue, std::memory_order_relaxed);
}

HRESULT CParamEnvelope::UpdateValue(REFERENCE_TIME time) {
  CAutoLock lock(this);
  if (m_count == 0) return S_FALSE;
  const int k = FindSegmentLocked(time);
  // The end time still belongs to the segment, so its end value is reached exactly there for every
  // curve but the jump.
  if (k >= 0 && time <= m_segments[k].rtEnd) {
    // A capture in progress still makes CurrentValue return the static value.
    m_staticFlag.store(FALSE, std::memory_order_relaxed);  // the envelope takes over
    EvaluateInside(m_segments[k], time);
  } else {
    EvaluateOutside(k, time);
  }
  // Stored last, because EvaluateOutside needs the previous time to detect the first evaluation
  // past a segment's end.
  m_lastTime = time;
  return S_OK;
}
