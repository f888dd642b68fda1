// The fourteen parameters as the tool reaches them: label and the IQvPlugInProp
// getter and setter of each, in parameter index order.
#pragma once
#include <string>
#include "IQvPlugInProp.h"

struct ParamSlot {
  using Getter = decltype(&IQvPlugInProp::GetMode);
  using Setter = decltype(&IQvPlugInProp::SetMode);
  const char* label;
  Getter get;
  Setter set;
};

extern const ParamSlot kParamSlots[kParamCount];
extern const char* const kModeNames[3];   // Mode 0, 1, 2

// Index of the parameter with this label (any case), or -1.
int FindParam(const std::string& label);
// Mode value for a name (any case), or -1.
int FindModeName(const std::string& name);
// "Mode, Wah, LowFreq, ..." for messages.
std::string ParamLabelList();
