#include "host/BuiltInPresets.h"

#include "engine/ParamTable.h"

namespace {

// Both presets hold the values a new filter starts with; the parameter table keeps them.
BuiltInPreset WithInitialValues(const char* name) {
  BuiltInPreset preset = {};  // the name zero-padded
  lstrcpynA(preset.name, name, sizeof preset.name);
  InitialParamBlock(&preset.values);
  return preset;
}

}  // namespace

// Filled before any filter exists: the table it reads is a constant, initialised first.
const BuiltInPreset kBuiltInPresets[kBuiltInPresetCount] = {
    WithInitialValues("(Default)"),
    WithInitialValues("[1] Default Wahwah"),
};
