// The two presets the filter offers hosts through IStaticFilterPreset; index 0 is also
// what a new filter applies.
#pragma once
#include <windows.h>
#include "IQvPlugInProp.h"

struct BuiltInPreset {
  char name[64];  // system ANSI code page, zero-padded
  ParamBlock values;
};

enum { kBuiltInPresetCount = 2 };
extern const BuiltInPreset kBuiltInPresets[kBuiltInPresetCount];
