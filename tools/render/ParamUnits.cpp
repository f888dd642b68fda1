#include "tools/render/ParamUnits.h"
#include <cctype>
#include <cstdio>
#include <cstring>
#include "tools/render/ParamNames.h"

namespace {

struct Unit {
  const char* name;  // as typed, any case
  int exponent;      // engine value = value in this unit x 10^exponent
};

struct ParamUnits {
  const char* engineUnit;  // what a bare whole number counts
  Unit units[2];           // the first is the one shown
};

// In the order of the parameter indexes; Mode's values are its names.
const ParamUnits kUnits[kParamCount] = {
    {"mode number (0 Manual, 1 Auto Wah, 2 Triggered)", {{nullptr, 0}, {nullptr, 0}}},
    {"percent", {{"%", 0}, {nullptr, 0}}},
    {"Hz", {{"Hz", 0}, {"kHz", 3}}},
    {"tenths of Q", {{"Q", 1}, {nullptr, 0}}},
    {"tenths of a dB", {{"dB", 1}, {nullptr, 0}}},
    {"Hz", {{"Hz", 0}, {"kHz", 3}}},
    {"tenths of Q", {{"Q", 1}, {nullptr, 0}}},
    {"tenths of a dB", {{"dB", 1}, {nullptr, 0}}},
    {"BPM", {{"bpm", 0}, {nullptr, 0}}},
    {"ms", {{"ms", 0}, {"s", 3}}},
    {"ms", {{"ms", 0}, {"s", 3}}},
    {"tenths of a dB", {{"dB", 1}, {nullptr, 0}}},
    {"tenths of a dB", {{"dB", 1}, {nullptr, 0}}},
    {"percent", {{"%", 0}, {nullptr, 0}}},
};

// The shown form of v x 10^-decimals: "-1.1", "784".
std::string Scaled(long long v, int decimals) {
  char text[48];
  if (decimals == 0) {
    snprintf(text, sizeof text, "%lld", v);
  } else {
    const long long unit = decimals == 1 ? 10 : 1000;
    const long long magnitude = v < 0 ? -v : v;
    snprintf(text, sizeof text, "%s%lld.%0*lld", v < 0 ? "-" : "", magnitude / unit, decimals,
             magnitude % unit);
  }
  return text;
}

std::string WithUnit(const Unit& unit, const std::string& number) {
  return std::strcmp(unit.name, "%") == 0 ? number + "%" : number + " " + unit.name;
}

std::string Range(int index) {
  const Unit& unit = kUnits[index].units[0];
  return Scaled(kParams[index].minValue, unit.exponent) + " to " +
         WithUnit(unit, Scaled(kParams[index].maxValue, unit.exponent));
}

std::string UnitNames(int index) {
  std::string names;
  for (const Unit& u : kUnits[index].units)
    if (u.name) names += std::string(names.empty() ? "" : " or ") + u.name;
  return names;
}

struct Number {
  bool negative = false;
  std::string digits;  // the integer and the fraction digits, no point
  int decimals = 0;    // how many of them follow the point
  std::string unit;    // the text after the number and any blanks
};

// A decimal number and what follows it. False when the text does not start with one.
bool SplitNumber(const std::string& text, Number* out) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) out->negative = text[i++] == '-';
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      out->digits += c;
      out->decimals += point;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (out->digits.empty()) return false;
  while (i < text.size() && text[i] == ' ') ++i;
  out->unit = text.substr(i);
  return true;
}

}  // namespace

UnitValue ParseUnitValue(int index, const std::string& text, int* engine, std::string* error) {
  const char* const label = kParams[index].label;
  if (index == kParamMode) {
    const int mode = FindModeName(text);
    if (mode < 0) return UnitValue::kBare;
    *engine = mode;
    return UnitValue::kOk;
  }
  Number n;
  if (!SplitNumber(text, &n) || n.unit.empty()) return UnitValue::kBare;
  const Unit* unit = nullptr;
  for (const Unit& u : kUnits[index].units)
    if (u.name && _stricmp(u.name, n.unit.c_str()) == 0) unit = &u;
  if (!unit) {
    *error = "'" + n.unit + "' is not a unit of " + label + "; it takes " + UnitNames(index) +
             " (or a bare whole number in " + kUnits[index].engineUnit + ")";
    return UnitValue::kBad;
  }
  // Trailing zeros of the fraction carry nothing: 2.50kHz is 2.5kHz.
  while (n.decimals > 0 && n.digits.back() == '0') {
    n.digits.pop_back();
    --n.decimals;
  }
  if (n.decimals > unit->exponent) {
    *error = label + std::string(" goes in steps of ") +
             WithUnit(*unit, unit->exponent == 0 ? "1" : Scaled(1, unit->exponent)) + "; '" + text +
             "' lies between two of them";
    return UnitValue::kBad;
  }
  const size_t first = n.digits.find_first_not_of('0');
  const std::string significant = first == std::string::npos ? "0" : n.digits.substr(first);
  long long v = 0;
  bool inRange = significant.size() <= 12;
  if (inRange) {
    v = std::stoll(significant);
    for (int e = n.decimals; e < unit->exponent; ++e) v *= 10;
    if (n.negative) v = -v;
    inRange = v >= kParams[index].minValue && v <= kParams[index].maxValue;
  }
  if (!inRange) {
    *error = "'" + text + "' is out of range: " + label + " takes " + Range(index);
    return UnitValue::kBad;
  }
  *engine = static_cast<int>(v);
  return UnitValue::kOk;
}

std::string FormatUnitValue(int index, int engine) {
  if (index == kParamMode)
    return engine >= 0 && engine < kModeCount ? kModeNames[engine] : std::to_string(engine);
  const Unit& unit = kUnits[index].units[0];
  return WithUnit(unit, Scaled(engine, unit.exponent));
}

std::string FormatUnitValues(const ParamBlock& block) {
  std::string text;
  for (int i = 0; i < kParamCount; ++i)
    text += (i ? ", " : "") + std::string(kParams[i].label) + "=" +
            FormatUnitValue(i, static_cast<int>(block.v[i]));
  return text;
}

std::string UnitAdvice(int index) {
  const char* const label = kParams[index].label;
  if (index == kParamMode)
    return std::string("give ") + label + " as 0, 1 or 2 or by name (Manual, \"Auto Wah\", " +
           "Triggered)";
  const Unit& unit = kUnits[index].units[0];
  return std::string("give ") + label + " as a whole number in " + kUnits[index].engineUnit +
         " or with its unit " + UnitNames(index) + " (" +
         WithUnit(unit, Scaled(kParams[index].initialValue, unit.exponent)) + " is " +
         std::to_string(kParams[index].initialValue) + ")";
}
