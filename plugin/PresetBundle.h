// A user's presets for the Linux plug-ins: a preset file (kvWahwahDX.ini, the Windows
// editor's store) read by the store's own rules, written out as an LV2 preset bundle
// with its banks as LV2 preset banks.
#pragma once
#include <string>
#include <vector>

#include "engine/ParamBlock.h"

struct IniPreset {
  std::string name, bank;  // UTF-8
  int version = 0;
  int count = 0;           // values present, in index order from Mode
  ParamBlock values = {};  // clamped into each parameter's range
};

struct IniPresetFile {
  std::vector<IniPreset> presets;  // in file order
  std::vector<std::string> warnings;
};

// Reads the file: the Plug-in section's CLSID must be kv:Wahwah's own identifier or the
// related one whose files the editor imports; Preset1, Preset2, ... are read up to the
// first one that lacks Version, Name, Bank or Data, as the editor reads them. A data list
// of another version than 3 gives thirteen values and Mix 100. False with *error set when
// the file cannot be read or is not a kv:Wahwah preset file.
bool ReadIniPresets(const std::string& path, IniPresetFile* out, std::string* error);

// Writes manifest.ttl and one file per preset into dir (made if missing). False with
// *error set on the first failure.
bool WriteLv2PresetBundle(const IniPresetFile& file, const std::string& pluginUri,
                          const std::string& dir, std::string* error);
