/*
 * Finds a preset by name without any window: a local PresetStore loads the file, and the matching
 * record's data is applied to the caller's block. PrepareStore has to run before the load, so that
 * messages raised while loading already go to stderr. The two public functions differ only in how
 * the file is chosen.
 */
#include "presets/PresetLookup.h"

#include <stdio.h>

#include "kvGuids.h"
#include "presets/PresetStore.h"

namespace {

// A console tool must not stop on a message box; the text goes to stderr instead.
int MessageToConsole(void*, HWND, const char* text, const char* caption, UINT flags) {
  fprintf(stderr, "%s: %s\n", caption, text);
  // With nobody to ask, a yes/no question is answered No.
  return (flags & MB_YESNO) ? IDNO : IDOK;
}

bool ApplyNamedPreset(const PresetStore& store, const char* name, ParamBlock* inOut, int* version) {
  const PresetRecord* record = store.FindPresetByName(name);
  if (!record) return false;
  ApplyPresetData(record->Data(), record->version, inOut);
  if (version) *version = record->version;
  return true;
}

void PrepareStore(PresetStore& store, char (&ownIdentifier)[kPresetIdentSize]) {
  char alternate[kPresetIdentSize];
  // The array reference parameter keeps sizeof at the full buffer size, not a pointer's.
  BuildClassKeyPath(CLSID_kvWahwah, ownIdentifier, sizeof ownIdentifier);
  BuildClassKeyPath(CLSID_kvAlternatePresets, alternate, sizeof alternate);
  store.SetMessageFunction(MessageToConsole, nullptr);
  store.SetAlternateIdentifier(alternate);
}

}  // namespace

bool FindPresetParams(const char* name, ParamBlock* inOut, int* version) {
  if (!name || !inOut) return false;
  PresetStore store(nullptr, nullptr, KV_PRESET_PLUGIN_NAME);
  char ownIdentifier[kPresetIdentSize];
  PrepareStore(store, ownIdentifier);
  // The load's result is not tested here; the search by name decides the outcome.
  store.LoadPresetFile(ownIdentifier, KV_PRESET_FILE_NAME);
  return ApplyNamedPreset(store, name, inOut, version);
}

bool FindPresetParamsInFile(const char* path, const char* name, ParamBlock* inOut, int* version) {
  if (!path || !name || !inOut) return false;
  PresetStore store(nullptr, nullptr, KV_PRESET_PLUGIN_NAME);
  char ownIdentifier[kPresetIdentSize];
  PrepareStore(store, ownIdentifier);
  store.LoadPresetFileFrom(ownIdentifier, path);
  return ApplyNamedPreset(store, name, inOut, version);
}
