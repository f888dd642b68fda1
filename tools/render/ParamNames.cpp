#include "tools/render/ParamNames.h"
#include <cstring>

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
