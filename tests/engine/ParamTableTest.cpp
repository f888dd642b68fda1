// The parameter table: ranges, the engineering <-> normalized mapping, clamping and
// the automation descriptors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/ParamDescriptor.h"
#include "engine/ParamTable.h"

namespace {

// One row of expected values, kept apart from the engine's own table. In every row offset equals
// min and scale equals max - min.
struct Expected {
  const wchar_t* label;
  int min, max;
  double scale, offset;  // normalized = (v - offset) / scale
  float neutral;         // as the documentation lists it
  // Not derived from neutral: LowFreq starts at 784, while its neutral 0.0 stands for 100.
  int initial;
};

// The row number is the parameter index, because the tests use one i for this table, kParams and
// kParamDescriptors. Reordering rows breaks the match.
const Expected kExpected[14] = {
    {L"Mode", 0, 2, 2, 0, 0.5f, 1},
    {L"Wah", 0, 100, 100, 0, 0.5f, 50},
    {L"LowFreq", 100, 4000, 3900, 100, 0.0f, 784},
    {L"LowQ", 10, 100, 90, 10, 0.33333334f, 74},
    {L"LowGain", -120, 60, 180, -120, 0.6666667f, -11},
    {L"HighFreq", 100, 4000, 3900, 100, 1.0f, 2020},
    {L"HighQ", 10, 100, 90, 10, 0.33333334f, 25},
    {L"HighGain", -120, 60, 180, -120, 0.6666667f, -20},
    {L"Tempo", 1, 300, 299, 1, 0.3979933f, 120},
    {L"Attack", 10, 1000, 990, 10, 0.1919192f, 200},
    {L"Release", 10, 2000, 1990, 10, 0.14572865f, 300},
    {L"Threshold", -600, 0, 600, -600, 0.6666667f, -200},
    {L"Output", 0, 360, 360, 0, 0.33333334f, 120},
    {L"Mix", 0, 100, 100, 0, 1.0f, 100},
};

TEST(ParamTable, EveryIntegerOfEveryRangeSurvivesTheRoundTrip) {
  for (int i = 0; i < 14; ++i) {
    const Expected& e = kExpected[i];
    for (int v = e.min; v <= e.max; ++v) {
      const float n = ToNormalized(i, v);
      // The expected value is divided in double and rounded to float once, and the comparison is
      // exact. For Tempo 120 that is 119 / 299, or 0.3979933.
      ASSERT_EQ(n, static_cast<float>((v - e.offset) / e.scale)) << "index " << i << " value " << v;
      // The float must lead back to the same integer, so a mapping that truncated a result just
      // below v would fail here.
      ASSERT_EQ(ToEngineering(i, n), v) << "index " << i << " value " << v;
    }
  }
}

// The Mode cases fix the rounding: 0.25 * 2 = 0.5 goes up to 1, while 0.2499 * 2 = 0.4998 goes
// down to 0. Threshold 2.0 maps to 2 * 600 - 600 = 600 before the clamp brings it to 0. NaN has to
// give the minimum of the range, which is 0 for Wah but -120 for LowGain.
TEST(ParamTable, NormalizedEdgeCases) {
  struct Case {
    int index;
    float n;
    int want;
  } cases[] = {
      {kParamMode, 0.5f, 1},
      {kParamMode, 0.25f, 1},
      {kParamMode, 0.2499f, 0},
      {kParamMode, 1.0f, 2},
      {kParamLowFreq, 0.0f, 100},
      {kParamLowFreq, 1.0f, 4000},
      {kParamTempo, 0.3979933f, 120},
      // Outside 0..1 the result is clamped after mapping.
      {kParamLowFreq, -0.5f, 100},
      {kParamLowFreq, 1.5f, 4000},
      {kParamThreshold, 2.0f, 0},
      {kParamThreshold, -3.0f, -600},
      // Whatever a host hands in never reaches an integer conversion out of range.
      {kParamWah, std::numeric_limits<float>::infinity(), 100},
      {kParamWah, -std::numeric_limits<float>::infinity(), 0},
      {kParamWah, std::numeric_limits<float>::max(), 100},
      {kParamWah, std::numeric_limits<float>::quiet_NaN(), 0},
      {kParamLowGain, std::numeric_limits<float>::quiet_NaN(), -120},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToEngineering(c.index, c.n), c.want) << c.index << " " << c.n;
}

// Covers values just outside a range, the two extremes of int, and one value inside (Attack 500)
// that must come back unchanged.
TEST(ParamTable, ClampsToTheRange) {
  struct Case {
    int index, in, want;
  } cases[] = {
      {kParamLowFreq, 50, 100},     {kParamTempo, 301, 300},
      {kParamTempo, 0, 1},          {kParamLowGain, -121, -120},
      {kParamLowGain, 61, 60},      {kParamThreshold, 1, 0},
      {kParamMode, -1, 0},          {kParamMode, 3, 2},
      {kParamMix, 2147483647, 100}, {kParamWah, -2147483647 - 1, 0},
      {kParamAttack, 500, 500},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClampParam(c.index, c.in), c.want) << c.index << " " << c.in;
  // The normalized value of an out-of-range integer is that of the clamped one.
  EXPECT_EQ(ToNormalized(kParamLowFreq, 50), 0.0f);
  // Without the clamp this would be 300 / 299, slightly above 1.
  EXPECT_EQ(ToNormalized(kParamTempo, 301), 1.0f);
}

// Descriptor limits are 0 to 1 for every parameter, whatever its integer range; the integer ranges
// are checked in kParams and the start values in the block that InitialParamBlock fills.
TEST(ParamTable, DescriptorsCarryLabelsNeutralsAndTheFixedFields) {
  ParamBlock initial;
  InitialParamBlock(&initial);
  for (int i = 0; i < 14; ++i) {
    const ParamDescriptor& d = kParamDescriptors[i];
    const Expected& e = kExpected[i];
    EXPECT_EQ(d.info.mpType, 1) << i;
    EXPECT_EQ(d.info.mopCaps, 1u) << i;
    EXPECT_EQ(d.info.mpdMinValue, 0.0f) << i;
    EXPECT_EQ(d.info.mpdMaxValue, 1.0f) << i;
    EXPECT_EQ(d.info.mpdNeutralValue, e.neutral) << i;
    EXPECT_EQ(d.info.szUnitText[0], 0) << i;
    EXPECT_EQ(std::wcslen(reinterpret_cast<const wchar_t*>(d.info.szLabel)), std::wcslen(e.label))
        << i;
    // The extra character takes in the terminator, so a longer label that merely begins with the
    // expected text fails too.
    EXPECT_EQ(0, std::memcmp(d.info.szLabel, e.label, (std::wcslen(e.label) + 1) * sizeof(WCHAR)))
        << i;
    EXPECT_EQ(d.internalMin, 0.0f) << i;
    EXPECT_EQ(d.internalMax, 1.0f) << i;
    EXPECT_EQ(d.enumText, nullptr) << i;
    EXPECT_EQ(initial.v[i], e.initial) << i;
    EXPECT_EQ(kParams[i].minValue, e.min) << i;
    EXPECT_EQ(kParams[i].maxValue, e.max) << i;
  }
}

}  // namespace
