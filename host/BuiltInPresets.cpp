#include "host/BuiltInPresets.h"

const BuiltInPreset kBuiltInPresets[kBuiltInPresetCount] = {
    {"(Default)", {{1, 50, 784, 74, -11, 2020, 25, -20, 120, 200, 300, -200, 120, 100}}},
    {"[1] Default Wahwah", {{1, 50, 784, 74, -11, 2020, 25, -20, 120, 200, 300, -200, 120, 100}}},
};
