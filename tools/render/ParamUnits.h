// Parameter values in the units the editor shows ("-3.5dB", "2.5kHz", "20ms", "Auto Wah")
// beside the engine's whole numbers (tenths of a dB, Q x 10, Hz, ms, BPM, percent).
#pragma once
#include <string>
#include "IQvPlugInProp.h"

enum class UnitValue {
  kBare,  // a plain number or other text without a unit: the caller's own meaning applies
  kOk,    // *engine holds the exact engine value, inside the parameter's range
  kBad,   // a unit was given but the value does not fit: *error says why
};

// A value of parameter `index` with its unit (any letter case, blanks allowed before the
// unit), or for Mode one of its names. Values must land exactly on the engine's steps
// (-3.5dB is -35; -3.55dB is refused) and inside the parameter's range.
UnitValue ParseUnitValue(int index, const std::string& text, int* engine, std::string* error);

// The engine value in the editor's unit: "Auto Wah", "50%", "784 Hz", "7.4 Q", "-1.1 dB".
std::string FormatUnitValue(int index, int engine);
// "Mode=Auto Wah, Wah=50%, LowFreq=784 Hz, ...".
std::string FormatUnitValues(const ParamBlock& block);
// "tenths of a dB (-35) or with its unit (-3.5dB)"-style advice for a bare value of the
// parameter that is not a whole number.
std::string UnitAdvice(int index);
