// CParamEnvelope: conversions, curves, snapping, the segment list and its limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "StreamUnits.h"
#include "host/automation/ParamEnvelope.h"
#include "Segment.h"

namespace {

// The rate that AddSegments takes: frames per time unit, not per second. Time 1 000 000 times this
// rate gives frame 4410.
constexpr double kAt44100 = 44100.0 / kUnitsPerSecond;
// Guards the expectations below that count on an allocation failing for lack of address space.
constexpr bool kAddressSpaceIs32Bit = sizeof(void*) == 4;

// Only the jump curve is declared in mopCaps, yet the tests add the other shapes and expect S_OK:
// the envelope itself does not refuse a curve by its caps.
ParamDescriptor Descriptor(MP_TYPE type, float min, float max, float neutral, float imin,
                           float imax) {
  ParamDescriptor d;
  // Fields not set below must read as zero rather than stack contents.
  std::memset(&d, 0, sizeof d);
  d.info.mpType = type;
  d.info.mopCaps = MP_CAPS_CURVE_JUMP;
  d.info.mpdMinValue = min;
  d.info.mpdMaxValue = max;
  d.info.mpdNeutralValue = neutral;
  d.internalMin = imin;
  d.internalMax = imax;
  return d;
}

// An envelope in normalized units, as every parameter of the effect has.
class EnvelopeTest : public ::testing::Test {
protected:
  // External and internal ranges are both 0 to 1, so CurrentValue gives numbers in the same scale
  // as the segments and SetValue.
  void SetUp() override {
    const ParamDescriptor d = Descriptor(MPT_FLOAT, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);
    env.SetDescriptor(&d);
  }
  HRESULT Add(const MP_ENVELOPE_SEGMENT& s) { return env.AddSegments(1, &s, kAt44100); }
  // Needs at least one stored segment, since UpdateValue answers S_FALSE on an empty list and the
  // expectation would fail. It also moves the envelope's last time, which later pruning depends
  // on, so some tests call it only for that effect.
  float ValueAt(REFERENCE_TIME t) {
    EXPECT_EQ(S_OK, env.UpdateValue(t));
    return env.CurrentValue();
  }
  std::vector<REFERENCE_TIME> Starts() const {
    std::vector<REFERENCE_TIME> starts;
    for (DWORD i = 0; i < env.SegmentCount(); ++i) starts.push_back(env.Segment(i).rtStart);
    return starts;
  }
  CParamEnvelope env;
};

TEST_F(EnvelopeTest, FreshEnvelopeIsStaticAtItsNeutralValue) {
  EXPECT_TRUE(env.IsStatic());
  MP_DATA v = -1.0f;
  EXPECT_EQ(S_OK, env.GetValue(&v));
  EXPECT_EQ(0.5f, v);
  EXPECT_EQ(E_POINTER, env.GetValue(nullptr));
}

// One evaluation of a segment that runs from 0 to one second; the value goes from one end to the
// other along the given curve.
struct CurveCase {
  DWORD curve;
  float from, to;
  REFERENCE_TIME at;
  double expected;
};

TEST_F(EnvelopeTest, CurvesGiveTheirValuesAlongTheSegment) {
  const double pi = 3.14159265358979323846;
  // At 2 500 000 the position x is 0.25: square gives x * x = 0.0625, inverse square 1 - 0.75 *
  // 0.75 = 0.4375, and sine (1 + sin(pi * (x - 0.5))) / 2. A jump keeps the start value up to and
  // including the end time and takes the end value one unit later.
  const CurveCase cases[] = {
      {MP_CURVE_LINEAR, 0.0f, 1.0f, 2500000, 0.25},
      {MP_CURVE_LINEAR, 0.0f, 1.0f, kSecond, 1.0},
      {MP_CURVE_LINEAR, 0.0f, 1.0f, kSecond + 1, 1.0},
      {MP_CURVE_SQUARE, 0.0f, 1.0f, 2500000, 0.0625},
      {MP_CURVE_INVSQUARE, 0.0f, 1.0f, 2500000, 0.4375},
      {MP_CURVE_SINE, 0.0f, 1.0f, 2500000, (1.0 + std::sin(-pi / 4)) / 2},  // about 0.1464
      {0x40, 0.0f, 1.0f, 2500000, (1.0 + std::sin(-pi / 4)) / 2},           // unknown shape: sine
      {MP_CURVE_JUMP, 0.2f, 0.8f, 0, 0.2f},
      {MP_CURVE_JUMP, 0.2f, 0.8f, 5000000, 0.2f},
      {MP_CURVE_JUMP, 0.2f, 0.8f, kSecond, 0.2f},
      {MP_CURVE_JUMP, 0.2f, 0.8f, kSecond + 1, 0.8f},
  };
  for (const CurveCase& c : cases) {
    // A new envelope per case, so neither segments nor the value reached carry over from the case
    // before.
    CParamEnvelope e;
    const ParamDescriptor d = Descriptor(MPT_FLOAT, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);
    e.SetDescriptor(&d);
    const MP_ENVELOPE_SEGMENT s = Seg(0, kSecond, c.from, c.to, c.curve);
    ASSERT_EQ(S_OK, e.AddSegments(1, &s, kAt44100));
    ASSERT_EQ(S_OK, e.UpdateValue(c.at));
    EXPECT_NEAR(c.expected, e.CurrentValue(), 1e-7) << "curve " << c.curve << " at " << c.at;
    // The end time still belongs to the segment: at kSecond the envelope is in charge, at kSecond
    // + 1 it is static again.
    EXPECT_EQ(c.at > kSecond, e.IsStatic() != FALSE);  // inside, the envelope has taken over
  }
}

TEST_F(EnvelopeTest, ZeroLengthSegmentGivesItsStartValue) {
  for (DWORD curve :
       {MP_CURVE_JUMP, MP_CURVE_LINEAR, MP_CURVE_SQUARE, MP_CURVE_INVSQUARE, MP_CURVE_SINE}) {
    CParamEnvelope e;
    const ParamDescriptor d = Descriptor(MPT_FLOAT, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);
    e.SetDescriptor(&d);
    // Start equals end, so elapsed time over length would be 0 / 0 here; the expected result is
    // the start value, for the jump as well.
    const MP_ENVELOPE_SEGMENT s = Seg(kSecond, kSecond, 0.3f, 0.9f, curve);
    ASSERT_EQ(S_OK, e.AddSegments(1, &s, kAt44100));
    ASSERT_EQ(S_OK, e.UpdateValue(kSecond));
    EXPECT_EQ(0.3f, e.CurrentValue()) << "curve " << curve;
  }
}

TEST_F(EnvelopeTest, ValueBeforeTheFirstSegmentIsTheStaticValue) {
  ASSERT_EQ(S_OK, Add(Seg(kSecond, 2 * kSecond, 0.0f, 1.0f)));
  EXPECT_EQ(0.5f, ValueAt(kSecond / 2));
  // Before the first start there is no envelope value to follow, so a newly set value shows at
  // once and lasts until the segment begins.
  env.SetValue(0.3f);
  EXPECT_EQ(0.3f, ValueAt(kSecond / 2));
  EXPECT_EQ(0.0f, ValueAt(kSecond));  // entering the segment takes over
  EXPECT_FALSE(env.IsStatic());
}

TEST_F(EnvelopeTest, GapBetweenSegmentsHoldsTheEarlierEndValue) {
  ASSERT_EQ(S_OK, Add(Seg(0, kSecond, 0.0f, 0.4f)));
  ASSERT_EQ(S_OK, Add(Seg(3 * kSecond, 4 * kSecond, 0.9f, 1.0f)));
  EXPECT_NEAR(0.4f, ValueAt(2 * kSecond), 1e-7);
  EXPECT_NEAR(0.9f, ValueAt(3 * kSecond), 1e-7);
}

TEST_F(EnvelopeTest, StaticValueSetInsideASegmentGivesWayToItsEndValue) {
  ASSERT_EQ(S_OK, Add(Seg(0, kSecond, 0.0f, 0.6f)));
  // Enters the segment first, so that the SetValue below meets an envelope that has already taken
  // over.
  ValueAt(kSecond / 2);
  env.SetValue(0.1f);
  EXPECT_EQ(0.1f, env.CurrentValue());
  EXPECT_NEAR(0.6f, ValueAt(kSecond + 1), 1e-7);  // first evaluation past the end
  EXPECT_TRUE(env.IsStatic());
}

TEST_F(EnvelopeTest, CaptureHoldsTheUserValueInsideASegment) {
  // The ramp would read 0.25 at the first evaluation below. Capture keeps 0.9 instead, and once it
  // ends the next evaluation is back on the ramp at 0.5.
  ASSERT_EQ(S_OK, Add(Seg(0, kSecond, 0.0f, 1.0f)));
  env.SetCapturing(TRUE);
  env.SetValue(0.9f);
  EXPECT_EQ(0.9f, ValueAt(kSecond / 4));
  env.SetCapturing(FALSE);
  EXPECT_NEAR(0.5f, ValueAt(kSecond / 2), 1e-7);
}

TEST_F(EnvelopeTest, TimesSnapToTheStartOfTheirFrame) {
  // At 44 100 Hz frame 4410 starts at 1 000 000; frame 1 at 226.76, rounded to 227.
  const struct {
    REFERENCE_TIME given, stored;
  } cases[] = {{1000000, 1000000}, {1000100, 1000000}, {227, 227}, {226, 0}};
  // Snapping rounds down to a frame, then rounds that frame's start to a whole unit: 226 * 0.00441
  // = 0.997 falls in frame 0, while 227 gives 1.001, so frame 1, whose start is stored as 227.
  for (const auto& c : cases) {
    CParamEnvelope e;
    const MP_ENVELOPE_SEGMENT s = Seg(c.given, c.given + kSecond, 0.0f, 1.0f);
    ASSERT_EQ(S_OK, e.AddSegments(1, &s, kAt44100));
    EXPECT_EQ(c.stored, e.Segment(0).rtStart) << "given " << c.given;
  }
  // The end time snaps the same way; the caller's array is left as it was.
  const MP_ENVELOPE_SEGMENT s = Seg(227, 1000100, 0.0f, 1.0f);
  ASSERT_EQ(S_OK, Add(s));
  EXPECT_EQ(1000000, env.Segment(0).rtEnd);
  EXPECT_EQ(1000100, s.rtEnd);
}

TEST_F(EnvelopeTest, UnusableRateSnapsAsAt44100AndExtremeTimesSaturate) {
  // A zero, negative, NaN or infinite rate cannot turn a time into a frame and back; the results
  // must match those of 44 100 Hz.
  for (double rate : {0.0, -1.0, static_cast<double>(NAN), static_cast<double>(INFINITY)}) {
    CParamEnvelope e;
    const MP_ENVELOPE_SEGMENT s = Seg(226, 1000100, 0.0f, 1.0f);
    ASSERT_EQ(S_OK, e.AddSegments(1, &s, rate));
    EXPECT_EQ(0, e.Segment(0).rtStart);
    EXPECT_EQ(1000000, e.Segment(0).rtEnd);
  }
  // Snapping the extremes must not wrap to the other sign. The bounds of 9.2e18 lie just inside
  // the 64-bit limit of about 9.22e18 and leave room for rounding.
  const MP_ENVELOPE_SEGMENT wide = Seg(INT64_MIN, INT64_MAX, 0.0f, 1.0f);
  ASSERT_EQ(S_OK, Add(wide));
  EXPECT_LT(env.Segment(0).rtStart, -9.2e18);
  EXPECT_GT(env.Segment(0).rtEnd, 9.2e18);
  // The segment is about 1.8e19 units long, more than a signed 64-bit integer holds, so an integer
  // end minus start would overflow. Time 0 is its middle.
  EXPECT_NEAR(0.5f, ValueAt(0), 1e-6);
}

TEST_F(EnvelopeTest, IdenticalSegmentsAreStoredOnce) {
  const MP_ENVELOPE_SEGMENT s = Seg(0, kSecond, 0.0f, 1.0f);
  const MP_ENVELOPE_SEGMENT twice[] = {s, s};
  // Duplicates are dropped both within one call and against segments already stored.
  ASSERT_EQ(S_OK, env.AddSegments(2, twice, kAt44100));
  ASSERT_EQ(S_OK, Add(s));
  EXPECT_EQ(1u, env.SegmentCount());
  // Equal times are not enough to be identical; a different curve makes a second segment with the
  // same start.
  ASSERT_EQ(S_OK, Add(Seg(0, kSecond, 0.0f, 1.0f, MP_CURVE_SQUARE)));
  EXPECT_EQ(2u, env.SegmentCount());
  // Times that snap to the same frame make identical segments.
  ASSERT_EQ(S_OK, Add(Seg(100, kSecond + 100, 0.0f, 1.0f)));
  EXPECT_EQ(2u, env.SegmentCount());
}

TEST_F(EnvelopeTest, CountZeroChangesNothing) {
  // A null array is accepted when the count is zero, and S_FALSE tells that nothing was added.
  EXPECT_EQ(S_FALSE, env.AddSegments(0, nullptr, kAt44100));
  EXPECT_EQ(0u, env.SegmentCount());
  EXPECT_TRUE(env.IsStatic());
}

TEST_F(EnvelopeTest, SegmentsAreKeptSortedAndFoundByStart) {
  const MP_ENVELOPE_SEGMENT s[] = {Seg(3 * kSecond, 4 * kSecond, 0, 1),
                                   Seg(kSecond, 2 * kSecond, 0, 1),
                                   Seg(2 * kSecond, 3 * kSecond, 0, 1)};
  ASSERT_EQ(S_OK, env.AddSegments(3, s, kAt44100));
  EXPECT_EQ((std::vector<REFERENCE_TIME>{kSecond, 2 * kSecond, 3 * kSecond}), Starts());
  // FindSegment gives the last index whose start is not after the time, or -1 before the first
  // start. It ignores end times: INT64_MAX still finds index 2, which ended at 4 s.
  EXPECT_EQ(-1, env.FindSegment(kSecond - 1));
  EXPECT_EQ(0, env.FindSegment(kSecond));
  EXPECT_EQ(0, env.FindSegment(2 * kSecond - 1));
  EXPECT_EQ(1, env.FindSegment(2 * kSecond));
  EXPECT_EQ(2, env.FindSegment(INT64_MAX));
}

TEST_F(EnvelopeTest, LaterSegmentsPrunePassedOnes) {
  const MP_ENVELOPE_SEGMENT s[] = {Seg(0, kSecond, 0, 1), Seg(kSecond, 2 * kSecond, 0, 1),
                                   Seg(2 * kSecond, 3 * kSecond, 0, 1),
                                   Seg(3 * kSecond, 4 * kSecond, 0, 1)};
  ASSERT_EQ(S_OK, env.AddSegments(4, s, kAt44100));
  ValueAt(2 * kSecond + kSecond / 2);                         // segment 2 in force
  ASSERT_EQ(S_OK, Add(Seg(kSecond, 5 * kSecond / 2, 0, 1)));  // starts before: no pruning
  EXPECT_EQ(5u, env.SegmentCount());
  // The segment from 1 s added above moved the one in force from index 2 to index 3. Pruning must
  // follow that shift: it drops indexes 0 and 1 and keeps index 2 onwards.
  ASSERT_EQ(S_OK, Add(Seg(10 * kSecond, 11 * kSecond, 0, 1)));
  // Sorted starts 0, 1, 1, 2, 3, 10 s with the one from 2 s in force: the one just before it stays.
  EXPECT_EQ((std::vector<REFERENCE_TIME>{kSecond, 2 * kSecond, 3 * kSecond, 10 * kSecond}),
            Starts());
}

TEST_F(EnvelopeTest, FlushRemovesOverlappingSegmentsOnly) {
  const MP_ENVELOPE_SEGMENT s[] = {Seg(0, 6 * kSecond, 0, 1), Seg(9 * kSecond, 20 * kSecond, 0, 1),
                                   Seg(0, 5 * kSecond, 0, 1),
                                   Seg(10 * kSecond, 12 * kSecond, 0, 1)};
  ASSERT_EQ(S_OK, env.AddSegments(4, s, kAt44100));
  ValueAt(kSecond);
  // Touching the range is not overlapping it: 0 to 5 s ends where it begins and 10 to 12 s starts
  // where it ends, so both stay. The flush also sets the last time back from 1 s to 0.
  EXPECT_EQ(S_OK, env.FlushSegments(5 * kSecond, 10 * kSecond));
  ASSERT_EQ(2u, env.SegmentCount());
  EXPECT_EQ(5 * kSecond, env.Segment(0).rtEnd);
  EXPECT_EQ(12 * kSecond, env.Segment(1).rtEnd);
  EXPECT_EQ(0, env.LastTime());
}

TEST_F(EnvelopeTest, FlushOfEverySegmentKeepsTheValueReached) {
  ASSERT_EQ(S_OK, Add(Seg(0, kSecond, 0.0f, 1.0f)));
  EXPECT_EQ(0.25f, ValueAt(2500000));
  // With no segment left to evaluate, the 0.25 reached so far becomes the static value, not the
  // neutral 0.5.
  EXPECT_EQ(S_OK, env.FlushSegments(INT64_MIN, INT64_MAX));
  EXPECT_EQ(0u, env.SegmentCount());
  EXPECT_TRUE(env.IsStatic());
  MP_DATA v = 0.0f;
  env.GetValue(&v);
  EXPECT_EQ(0.25f, v);
}

TEST_F(EnvelopeTest, UpdateWithoutSegmentsChangesNothing) {
  // The time passed in is not remembered either, so the last time stays 0.
  EXPECT_EQ(S_FALSE, env.UpdateValue(12345));
  EXPECT_EQ(0, env.LastTime());
  EXPECT_TRUE(env.IsStatic());
  EXPECT_EQ(0.5f, env.CurrentValue());
}

TEST_F(EnvelopeTest, RefusedRequestsLeaveTheEnvelopeAsItWas) {
  ASSERT_EQ(S_OK, Add(Seg(0, kSecond, 0.0f, 1.0f)));
  ValueAt(2500000);
  // The array is never read when the request is refused, so one element serves.
  const MP_ENVELOPE_SEGMENT one = Seg(5 * kSecond, 6 * kSecond, 0.7f, 0.7f);
  // The limit counts stored and new segments together. With one stored, adding 0xFFFFFFFF in 32
  // bits would wrap to 0, so a plain sum could slip under the limit.
  std::vector<DWORD> refused = {
      CParamEnvelope::kMaxSegments,  // one past the limit with the stored one
      CParamEnvelope::kMaxSegments + 1, 0xFFFFFFFF};
  // 3.2 GB cannot be reserved in a 32-bit process; a 64-bit one may well get it.
  if (kAddressSpaceIs32Bit) refused.push_back(100000000);
  for (DWORD count : refused) {
    EXPECT_EQ(E_OUTOFMEMORY, env.AddSegments(count, &one, kAt44100)) << count;
    ASSERT_EQ(1u, env.SegmentCount());
    EXPECT_EQ(kSecond, env.Segment(0).rtEnd);
    EXPECT_EQ(2500000, env.LastTime());
    EXPECT_EQ(0.25f, env.CurrentValue());
  }
  // A refusal leaves nothing behind that blocks later use: a request that fits is still accepted.
  EXPECT_EQ(S_OK, env.AddSegments(1, &one, kAt44100));
  EXPECT_EQ(2u, env.SegmentCount());

  // The largest count within the limit needs almost 4 GB, which no 32-bit process gets.
  if (kAddressSpaceIs32Bit) {
    // It must be empty: with one segment stored, this count would already be refused by the limit,
    // and the failed allocation would not be reached.
    CParamEnvelope fresh;
    EXPECT_EQ(E_OUTOFMEMORY, fresh.AddSegments(CParamEnvelope::kMaxSegments, &one, kAt44100));
    EXPECT_EQ(0u, fresh.SegmentCount());
  }
}

struct ConversionCase {
  MP_TYPE type;
  float external;
  float internal;  // what SetValue stores
  float reported;  // what GetValue gives back
};

// Integers round after scaling: 2.53 becomes 25.3, is stored as 25 and reads back as 2.5.
// Enumerations and the unknown type 7 do the same. Booleans skip the scaling: from 0.5 upwards
// they store 1, not 100, and report 1.
TEST(EnvelopeConversion, MapsByTypeBetweenTheTwoRanges) {
  // External 0..10 onto internal 0..100.
  const ConversionCase cases[] = {
      {MPT_FLOAT, 2.5f, 25.0f, 2.5f}, {MPT_FLOAT, 12.0f, 120.0f, 12.0f},  // no clamping
      {MPT_INT, 2.53f, 25.0f, 2.5f},  {MPT_INT, 2.56f, 26.0f, 2.6f},
      {MPT_ENUM, 0.96f, 10.0f, 1.0f}, {static_cast<MP_TYPE>(7), 0.96f, 10.0f, 1.0f},
      {MPT_BOOL, 0.5f, 1.0f, 1.0f},   {MPT_BOOL, 0.49f, 0.0f, 0.0f},
  };
  for (const ConversionCase& c : cases) {
    CParamEnvelope e;
    const ParamDescriptor d = Descriptor(c.type, 0.0f, 10.0f, 0.0f, 0.0f, 100.0f);
    e.SetDescriptor(&d);
    e.SetValue(c.external);
    EXPECT_NEAR(c.internal, e.CurrentValue(), 1e-5) << "type " << c.type << " value " << c.external;
    MP_DATA reported = -1.0f;
    e.GetValue(&reported);
    EXPECT_NEAR(c.reported, reported, 1e-6) << "type " << c.type << " value " << c.external;
  }
}

}  // namespace
