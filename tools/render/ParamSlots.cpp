/*
 * Joins three views of a parameter: its index, the label a user types, and the property methods
 * that read and write it. The lookups search the engine's tables without regard to case and return
 * a position, which serves as an index into kParamSlots too, so the tables have to share one
 * order.
 */
#include "tools/render/ParamSlots.h"
#include <cstring>

// A row's position is the parameter index. Swapping two rows would still compile, but would send a
// label's value to another parameter.
const ParamSlot kParamSlots[kParamCount] = {
    {&IQvPlugInProp::GetMode, &IQvPlugInProp::SetMode},
    {&IQvPlugInProp::GetWah, &IQvPlugInProp::SetWah},
    {&IQvPlugInProp::GetLowFreq, &IQvPlugInProp::SetLowFreq},
    {&IQvPlugInProp::GetLowQ, &IQvPlugInProp::SetLowQ},
    {&IQvPlugInProp::GetLowGain, &IQvPlugInProp::SetLowGain},
    {&IQvPlugInProp::GetHighFreq, &IQvPlugInProp::SetHighFreq},
    {&IQvPlugInProp::GetHighQ, &IQvPlugInProp::SetHighQ},
    {&IQvPlugInProp::GetHighGain, &IQvPlugInProp::SetHighGain},
    {&IQvPlugInProp::GetTempo, &IQvPlugInProp::SetTempo},
    {&IQvPlugInProp::GetAttack, &IQvPlugInProp::SetAttack},
    {&IQvPlugInProp::GetRelease, &IQvPlugInProp::SetRelease},
    {&IQvPlugInProp::GetThreshold, &IQvPlugInProp::SetThreshold},
    {&IQvPlugInProp::GetOutput, &IQvPlugInProp::SetOutput},
    {&IQvPlugInProp::GetMix, &IQvPlugInProp::SetMix},
};

int FindParam(const std::string& label) {
  for (int i = 0; i < kParamCount; ++i)
    if (_stricmp(label.c_str(), kParams[i].label) == 0) return i;
  return -1;
}

int FindModeName(const std::string& name) {
  for (int i = 0; i < kModeCount; ++i)
    if (_stricmp(name.c_str(), kModeNames[i]) == 0) return i;
  return -1;
}

std::string ParamLabelList() {
  std::string list;
  for (int i = 0; i < kParamCount; ++i) {
    if (i) list += ", ";
    list += kParams[i].label;
  }
  return list;
}
