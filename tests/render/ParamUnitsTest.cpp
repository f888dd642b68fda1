// Values in the editor's units for --set and --automate: exact mapping onto the engine's
// whole numbers, refusals that say why, and the summary's form read back to the same
// value for every value of every parameter.
#include <gtest/gtest.h>

#include <string>

#include "engine/ParamTable.h"
#include "tools/render/ParamNames.h"
#include "tools/render/ParamUnits.h"

namespace {

TEST(ParamUnits, ParsesExactlyOrSaysWhy) {
  struct Case {
    const char* param;
    const char* text;
    UnitValue result;
    int engine;          // for kOk
    const char* phrase;  // for kBad: part of the message
  };
  const Case cases[] = {
      {"LowGain", "-3.5dB", UnitValue::kOk, -35, nullptr},
      {"lowgain", "-3.50 DB", UnitValue::kOk, -35, nullptr},
      {"HighGain", "+6dB", UnitValue::kOk, 60, nullptr},
      {"Threshold", "-0dB", UnitValue::kOk, 0, nullptr},
      {"Output", "36.0dB", UnitValue::kOk, 360, nullptr},
      {"HighFreq", "2.5kHz", UnitValue::kOk, 2500, nullptr},
      {"HighFreq", "2.50 kHz", UnitValue::kOk, 2500, nullptr},
      {"LowFreq", "0100Hz", UnitValue::kOk, 100, nullptr},
      {"LowQ", "7.4Q", UnitValue::kOk, 74, nullptr},
      {"Attack", "20ms", UnitValue::kOk, 20, nullptr},
      {"Release", "1.5s", UnitValue::kOk, 1500, nullptr},
      {"Tempo", "100bpm", UnitValue::kOk, 100, nullptr},
      {"Mix", "60%", UnitValue::kOk, 60, nullptr},
      {"Wah", "0 %", UnitValue::kOk, 0, nullptr},
      {"Mode", "manual", UnitValue::kOk, 0, nullptr},
      {"Mode", "AUTO WAH", UnitValue::kOk, 1, nullptr},
      {"Mode", "Triggered", UnitValue::kOk, 2, nullptr},
      // Bare text keeps the caller's meaning (a whole number, or normalized 0..1).
      {"LowGain", "-35", UnitValue::kBare, 0, nullptr},
      {"LowGain", "3.5", UnitValue::kBare, 0, nullptr},
      {"Wah", "lots", UnitValue::kBare, 0, nullptr},
      {"Mode", "1", UnitValue::kBare, 0, nullptr},
      {"Mode", "Wobble", UnitValue::kBare, 0, nullptr},
      {"Mix", "", UnitValue::kBare, 0, nullptr},
      // Between the engine's steps.
      {"LowGain", "-3.55dB", UnitValue::kBad, 0, "steps of 0.1 dB"},
      {"HighFreq", "2.0005kHz", UnitValue::kBad, 0, "steps of 0.001 kHz"},
      {"Attack", "20.5ms", UnitValue::kBad, 0, "steps of 1 ms"},
      {"Mix", "60.5%", UnitValue::kBad, 0, "steps of 1%"},
      // Outside the range.
      {"LowGain", "-12.1dB", UnitValue::kBad, 0, "LowGain takes -12.0 to 6.0 dB"},
      {"HighFreq", "4.001kHz", UnitValue::kBad, 0, "HighFreq takes 100 to 4000 Hz"},
      {"Tempo", "0bpm", UnitValue::kBad, 0, "Tempo takes 1 to 300 bpm"},
      {"Attack", "9ms", UnitValue::kBad, 0, "Attack takes 10 to 1000 ms"},
      {"Mix", "101%", UnitValue::kBad, 0, "Mix takes 0 to 100%"},
      {"LowFreq", "99999999999999999999Hz", UnitValue::kBad, 0, "out of range"},
      // A unit of another parameter, or none at all.
      {"LowGain", "3Hz", UnitValue::kBad, 0, "'Hz' is not a unit of LowGain; it takes dB"},
      {"Attack", "1e3ms", UnitValue::kBad, 0, "'e3ms' is not a unit of Attack"},
      {"Tempo", "100 bpm!", UnitValue::kBad, 0, "not a unit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.param) + "=" + c.text);
    int engine = 12345;
    std::string error;
    const UnitValue got = ParseUnitValue(FindParam(c.param), c.text, &engine, &error);
    ASSERT_EQ(static_cast<int>(got), static_cast<int>(c.result)) << error;
    EXPECT_EQ(engine, c.result == UnitValue::kOk ? c.engine : 12345);
    if (c.phrase) {
      EXPECT_NE(error.find(c.phrase), std::string::npos) << error;
    }
  }
}

// The summary's form goes back to the same value, and the normalized value an automation
// segment gets for it goes back to the same engine value.
TEST(ParamUnits, EveryValueRoundTrips) {
  for (int i = 0; i < kParamCount; ++i) {
    for (int v = kParams[i].minValue; v <= kParams[i].maxValue; ++v) {
      const std::string shown = FormatUnitValue(i, v);
      int back = -99999;
      std::string error;
      ASSERT_EQ(static_cast<int>(ParseUnitValue(i, shown, &back, &error)),
                static_cast<int>(UnitValue::kOk))
          << kParams[i].label << "=" << shown << ": " << error;
      ASSERT_EQ(back, v) << kParams[i].label << "=" << shown;
      ASSERT_EQ(ToEngineering(i, ToNormalized(i, v)), v) << kParams[i].label << " " << v;
    }
  }
  EXPECT_EQ(FormatUnitValue(kParamLowGain, -11), "-1.1 dB");
  EXPECT_EQ(FormatUnitValue(kParamThreshold, -5), "-0.5 dB");
  EXPECT_EQ(FormatUnitValue(kParamMode, 1), "Auto Wah");
  EXPECT_EQ(FormatUnitValue(kParamMix, 60), "60%");
  EXPECT_EQ(FormatUnitValue(kParamHighQ, 25), "2.5 Q");
}

}  // namespace
