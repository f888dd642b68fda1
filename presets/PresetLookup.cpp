/*
 * Opens a preset store without an editor page and copies one named preset into a caller's
 * parameter block. Both lookups build a store with no owner window that lives for the one call,
 * send its messages to stderr, load a file and hand over to ApplyNamedPreset. A load that fails
 * leaves the list empty, so the lookup then simply finds nothing.
 */
#include "presets/PresetLookup.h"

#include <stdio.h>

#include "kvGuids.h"
#include "presets/PresetStore.h"

namespace {

// A console tool must not stop on a message box; the text goes to stderr instead.
int MessageToConsole(void*, HWND, const char* text, const char* caption, UINT flags) {
  fprintf(stderr, "%s: %s\n", caption, text);
  return (flags & MB_YESNO) ? IDNO : IDOK;
}

// The record belongs to the store, so its data is applied here while the store still exists.
bool ApplyNamedPreset(const PresetStore& store, const char* name, ParamBlock* inOut, int* version) {
  const PresetRecord* record = store.FindPresetByName(name);
  if (!record) return false;
  ApplyPresetData(record->Data(), record->version, inOut);
  if (version) *version = record->version;
  return true;
}

}  // namespace

// The alternate identifier plays no part in this load; ImportPresetFile is what compares against
// it.
void OpenPresetStore(PresetStore& store, HMODULE module) {
  char own[kPresetIdentSize], alternate[kPresetIdentSize];
  BuildClassKeyPath(CLSID_kvWahwah, own, sizeof own);
  BuildClassKeyPath(CLSID_kvAlternatePresets, alternate, sizeof alternate);
  store.SetAlternateIdentifier(alternate);
  store.LoadPresetFile(own, KV_PRESET_FILE_NAME, module);
}

// GetModuleHandleA adds no reference, so the caller must not free the handle.
HMODULE LoadedServerModule() { return GetModuleHandleA(KV_DLL_NAME); }

bool FindPresetParams(const char* name, ParamBlock* inOut, int* version, HMODULE module) {
  if (!name || !inOut) return false;
  PresetStore store(nullptr, nullptr, KV_PRESET_PLUGIN_NAME);
  // Must come before the load, which may already report an incompatible file.
  store.SetMessageFunction(MessageToConsole, nullptr);
  OpenPresetStore(store, module);
  return ApplyNamedPreset(store, name, inOut, version);
}

bool FindPresetParamsInFile(const char* path, const char* name, ParamBlock* inOut, int* version) {
  if (!path || !name || !inOut) return false;
  PresetStore store(nullptr, nullptr, KV_PRESET_PLUGIN_NAME);
  store.SetMessageFunction(MessageToConsole, nullptr);
  char own[kPresetIdentSize];
  BuildClassKeyPath(CLSID_kvWahwah, own, sizeof own);
  store.LoadPresetFileFrom(own, path);
  return ApplyNamedPreset(store, name, inOut, version);
}
