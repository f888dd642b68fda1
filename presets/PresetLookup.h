// Opening the product's preset store, for the editor page and for finding a preset
// by name without a page (the render tool's --preset).
#pragma once
#include <windows.h>
#include "IQvPlugInProp.h"

class PresetStore;

// The one way the product opens its presets: the alternate identifier of
// CLSID_kvAlternatePresets, then LoadPresetFile with the identifier of
// CLSID_kvWahwah and "kvWahwahDX.ini": the folder the registry names first, else
// the folder of module's own file (the running DLL), where an unregistered DLL
// keeps its presets.
void OpenPresetStore(PresetStore& store, HMODULE module);

// The module OpenPresetStore is given outside the DLL: the kvWahwahDX.dll this
// process has loaded, or null.
HMODULE LoadedServerModule();

// Finds the preset file the way the page does (OpenPresetStore with module, by
// default LoadedServerModule()), takes the first preset of the sorted list
// whose name equals name (letter case ignored), and applies its data list to
// *inOut by the version rules: version 3 sets all fourteen values; any other
// version sets Mode to Output and Mix = 100; a list with fewer values than its
// version calls for sets those present and leaves the rest of *inOut as it was.
// Values are not clamped here (the engine's setters do). *version (when not
// null) receives the preset's version. Returns false, with *inOut untouched,
// when no file is found, the file is not ours, or no preset has that name.
// Shows no message box: the store's messages go to stderr.
bool FindPresetParams(const char* name, ParamBlock* inOut, int* version,
                      HMODULE module = LoadedServerModule());
// The same on a given preset file (its Plug-in CLSID must be the identifier of
// CLSID_kvWahwah).
bool FindPresetParamsInFile(const char* path, const char* name, ParamBlock* inOut, int* version);
