#include "tools/render/ParamSlots.h"
#include <cstring>

const ParamSlot kParamSlots[kParamCount] = {
    {"Mode", &IQvPlugInProp::GetMode, &IQvPlugInProp::SetMode},
    {"Wah", &IQvPlugInProp::GetWah, &IQvPlugInProp::SetWah},
    {"LowFreq", &IQvPlugInProp::GetLowFreq, &IQvPlugInProp::SetLowFreq},
    {"LowQ", &IQvPlugInProp::GetLowQ, &IQvPlugInProp::SetLowQ},
    {"LowGain", &IQvPlugInProp::GetLowGain, &IQvPlugInProp::SetLowGain},
    {"HighFreq", &IQvPlugInProp::GetHighFreq, &IQvPlugInProp::SetHighFreq},
    {"HighQ", &IQvPlugInProp::GetHighQ, &IQvPlugInProp::SetHighQ},
    {"HighGain", &IQvPlugInProp::GetHighGain, &IQvPlugInProp::SetHighGain},
    {"Tempo", &IQvPlugInProp::GetTempo, &IQvPlugInProp::SetTempo},
    {"Attack", &IQvPlugInProp::GetAttack, &IQvPlugInProp::SetAttack},
    {"Release", &IQvPlugInProp::GetRelease, &IQvPlugInProp::SetRelease},
    {"Threshold", &IQvPlugInProp::GetThreshold, &IQvPlugInProp::SetThreshold},
    {"Output", &IQvPlugInProp::GetOutput, &IQvPlugInProp::SetOutput},
    {"Mix", &IQvPlugInProp::GetMix, &IQvPlugInProp::SetMix},
};

const char* const kModeNames[3] = {"Manual", "Auto Wah", "Triggered"};

int FindParam(const std::string& label) {
  for (int i = 0; i < kParamCount; ++i)
    if (_stricmp(label.c_str(), kParamSlots[i].label) == 0) return i;
  return -1;
}

int FindModeName(const std::string& name) {
  for (int i = 0; i < 3; ++i)
    if (_stricmp(name.c_str(), kModeNames[i]) == 0) return i;
  return -1;
}

std::string ParamLabelList() {
  std::string list;
  for (int i = 0; i < kParamCount; ++i) {
    if (i) list += ", ";
    list += kParamSlots[i].label;
  }
  return list;
}
