// Preset lists and starting files whose saved bytes were recorded in golden/ from
// the save that wrote every key with its own profile call; the save must still
// write exactly those bytes.
#pragma once
#include <string>

#include "presets/PresetStore.h"

struct SaveCase {
  const char* name;    // golden/<name>.ini, resource <name> of SaveGolden.rc
  const char* before;  // the file before the save, '\n' line ends; nullptr: no file
  PresetScope scope;
  int selected;  // index of the selected record for bank and preset exports
  void (*fill)(PresetStore& store);
};

extern const SaveCase kSaveCases[];
extern const int kSaveCaseCount;

// The 1 000 presets of the "thousand" case: banked and root presets, some of version 2.
void FillThousand(PresetStore& store);
// Saves (or exports) the case's list over path, which holds the case's starting file.
void RunSaveCase(const SaveCase& saveCase, PresetStore& store, const std::string& path);
