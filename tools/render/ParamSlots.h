// The fourteen parameters as the tool reaches them: the IQvPlugInProp getter and
// setter of each, in parameter index order. Labels and mode names are the engine's
// (engine/ParamTable.h).
#pragma once
#include <string>
#include "IQvPlugInProp.h"
#include "engine/ParamTable.h"

struct ParamSlot {
  using Getter = decltype(&IQvPlugInProp::GetMode);
  using Setter = decltype(&IQvPlugInProp::SetMode);
  Getter get;
  Setter set;
};

extern const ParamSlot kParamSlots[kParamCount];

// Index of the parameter with this label (any case), or -1.
int FindParam(const std::string& label);
// Mode value for a name (any case), or -1.
int FindModeName(const std::string& name);
// "Mode, Wah, LowFreq, ..." for messages.
std::string ParamLabelList();
