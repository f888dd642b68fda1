// Where the preset file lives: the folder named by the registry under the
// filter's class key in HKEY_LOCAL_MACHINE, else the folder of the running DLL.
#pragma once
#include <windows.h>
#include <stddef.h>

// Reads a string value (REG_SZ, or REG_EXPAND_SZ expanded) of at most 260 bytes;
// valueName nullptr reads the key's default value. False, with out empty, when
// the key or value is missing, is not a string, is empty, or does not fit.
bool ReadRegistryText(HKEY root, const char* subkey, const char* valueName, char* out, size_t size);

// The preset file path for the own identifier (a key path under
// HKEY_LOCAL_MACHINE): the PluginPath folder joined with fileName, else the
// registered InProcServer32 module's folder with fileName, else (module not
// null) the folder of module's own file, so that a DLL that was never
// registered keeps its presets beside itself. False, with out empty, when none
// gives a location or the path would not fit into size.
bool FindPresetFilePath(const char* ownIdentifier, const char* fileName, HMODULE module, char* out,
                        size_t size);

// The last of those places alone: fileName in the folder of module's own file. False,
// with out empty, when module is null, has no file name, or the path would not fit.
bool FindPresetFileBesideModule(HMODULE module, const char* fileName, char* out, size_t size);
