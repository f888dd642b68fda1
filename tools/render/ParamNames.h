// The fourteen parameters by name, as the tool's options give them. Labels and mode
// names are the engine's (engine/ParamTable.h); the interface's accessors are
// kParamAccessors (IQvPlugInProp.h).
#pragma once
#include <string>
#include "IQvPlugInProp.h"
#include "engine/ParamTable.h"

// Index of the parameter with this label (any case), or -1.
int FindParam(const std::string& label);
// Mode value for a name (any case), or -1.
int FindModeName(const std::string& name);
// "Mode, Wah, LowFreq, ..." for messages.
std::string ParamLabelList();
