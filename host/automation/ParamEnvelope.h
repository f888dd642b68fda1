// The automation of one parameter: its descriptor, the host's time-stamped curve
// segments, a static value, and the value the segments give at the last evaluated time.
#pragma once
#include <windows.h>
#include <medparam.h>

#include <atomic>

#include "StreamUnits.h"
#include "engine/ParamDescriptor.h"
#include "kit/CritSec.h"

class CParamEnvelope : public CCritSec {
public:
  // More segments than this are refused: the array's byte size must stay in 32 bits.
  static constexpr DWORD kMaxSegments = 134217727;  // 2^27 - 1
  // Used for time conversions when the stream reports no usable sample rate.
  static constexpr double kFallbackSamplesPer100ns = kFallbackSampleRate / kUnitsPerSecond;

  CParamEnvelope();
  virtual ~CParamEnvelope();

  void SetDescriptor(const ParamDescriptor* descriptor);
  const ParamDescriptor& Descriptor() const { return m_descriptor; }

  HRESULT SetValue(MP_DATA external);
  HRESULT GetValue(MP_DATA* external) const;

  // samplesPer100ns is the sample rate / 10 000 000; segment times snap to frame starts.
  HRESULT AddSegments(DWORD count, const MP_ENVELOPE_SEGMENT* segments, double samplesPer100ns);
  HRESULT FlushSegments(REFERENCE_TIME start, REFERENCE_TIME end);
  HRESULT UpdateValue(REFERENCE_TIME time);
  int FindSegment(REFERENCE_TIME time);
  void AdoptIfEmpty();

  // What the engine reads: the static value while static or captured, else the envelope's.
  float CurrentValue() const {
    if (m_staticFlag.load(std::memory_order_relaxed) ||
        m_capturingFlag.load(std::memory_order_relaxed))
      return m_staticValue.load(std::memory_order_relaxed);
    return m_envelopeValue.load(std::memory_order_relaxed);
  }
  void SetCapturing(BOOL capturing) { m_capturingFlag.store(capturing, std::memory_order_relaxed); }

  // Inspection for tests and diagnostics; the segment list is only stable while no host
  // thread adds or flushes.
  DWORD SegmentCount() const { return m_count; }
  const MP_ENVELOPE_SEGMENT& Segment(DWORD i) const { return m_segments[i]; }
  REFERENCE_TIME LastTime() const { return m_lastTime; }
  BOOL IsStatic() const { return m_staticFlag.load(std::memory_order_relaxed); }
  BOOL IsCapturing() const { return m_capturingFlag.load(std::memory_order_relaxed); }

  float ToInternal(float external) const;
  float ToExternal(float internal) const;

private:
  bool Reserve(DWORD extra);
  void AppendSnapped(const MP_ENVELOPE_SEGMENT& given, double samplesPer100ns,
                     REFERENCE_TIME* minStart);
  void SortAndDropDuplicates();
  void PruneBefore(REFERENCE_TIME time);
  // FindSegment for callers that already hold the envelope lock: entering it again
  // would cost as much as the search on the streaming path.
  int FindSegmentLocked(REFERENCE_TIME time) const;
  // What an evaluation derives from the segment in force alone: kept while the stream
  // stays in one segment, so each block pays only for its own position.
  struct SegmentTerms {
    bool valid;
    REFERENCE_TIME rtStart, rtEnd;  // the segment the terms belong to
    DWORD valStartBits, valEndBits;
    bool positiveSpan;   // the segment has a length
    double spanSeconds;  // (rtEnd - rtStart) / 10^7
    double a, b, d;      // ToInternal (valStart), ToInternal (valEnd), b - a
  };
  const SegmentTerms& TermsOf(const MP_ENVELOPE_SEGMENT& segment);
  void EvaluateInside(const MP_ENVELOPE_SEGMENT& segment, REFERENCE_TIME time);
  void EvaluateOutside(int k, REFERENCE_TIME time);

  ParamDescriptor m_descriptor;
  MP_ENVELOPE_SEGMENT* m_segments = nullptr;  // sorted by rtStart; m_capacity entries
  DWORD m_count = 0;
  DWORD m_capacity = 0;
  // Read by the engine and written by host threads without the lock: single words.
  std::atomic<float> m_envelopeValue{0.0f};
  std::atomic<BOOL> m_staticFlag{FALSE};
  std::atomic<BOOL> m_capturingFlag{FALSE};
  std::atomic<float> m_staticValue{0.0f};
  REFERENCE_TIME m_lastTime = 0;
  SegmentTerms m_terms{};  // under the envelope lock
};
