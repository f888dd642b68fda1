#include <gtest/gtest.h>

#include "controls/ParseFixedPoint.h"

namespace {

TEST(ParseFixedPointTest, ReadsTypedValuesInImpliedDecimals) {
  struct {
    const char* text;
    int decimals;
    int value;
  } const cases[] = {
      {"12.34", 1, 123},  // further digits are cut, not rounded
      {"-0.5", 1, -5},    {" 7", 0, 7},
      {"7.9", 0, 7},      {"12.", 2, 1200},  // missing decimals count as 0
      {"1.5", 2, 150},    {"abc", 1, 0},
      {"+5", 1, 0},  // a plus sign is not a number
      {"", 2, 0},         {"\t\n -12.345", 2, -1234},
      {"4.5 dB", 1, 45},  // anything after the number is ignored
      {"1.x5", 2, 100},   // a non-digit counts as 0 and stays where it is
      {"250", 3, 250000}, {"-", 1, 0},
      {"-.7", 1, -7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value, ParseFixedPoint(c.text, c.decimals)) << '"' << c.text << "\" " << c.decimals;
  }
  EXPECT_EQ(0, ParseFixedPoint(nullptr, 1));
}

}  // namespace
