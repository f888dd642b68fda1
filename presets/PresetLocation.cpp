/*
 * Works out a full path for the preset file from three places, tried in order: the PluginPath
 * value, the folder of the registered server module, and the folder of a loaded module. Registry
 * text is read through ReadRegistryText, and the path is put together by JoinPath, which refuses a
 * result that would be cut. No step looks whether the file exists, so a path is also returned for
 * a file that has yet to be written.
 */
#include "presets/PresetLocation.h"

#include <stdio.h>
#include <string.h>

namespace {

const size_t kRegistryTextBytes = 260;

// Matches ".dll" anywhere in the text, not just at its end, in any letter case; a text shorter
// than four characters never matches.
bool ContainsDllExtension(const char* text) {
  for (const char* p = text; p[0] && p[1] && p[2] && p[3]; ++p)
    if (_strnicmp(p, ".dll", 4) == 0) return true;
  return false;
}

// snprintf that reports a cut instead of returning a shortened path.
bool JoinPath(char* out, size_t size, const char* format, const char* folder,
              const char* fileName) {
  int written = snprintf(out, size, format, folder, fileName);
  // snprintf returns the length the whole path needs without its terminator, so a path of exactly
  // size characters is already cut: ten characters do not fit into ten bytes.
  if (written < 0 || static_cast<size_t>(written) >= size) {
    out[0] = '\0';
    return false;
  }
  return true;
}

}  // namespace

bool ReadRegistryText(HKEY root, const char* subkey, const char* valueName, char* out,
                      size_t size) {
  if (!out || size == 0) return false;
  out[0] = '\0';
  HKEY key;
  if (RegOpenKeyExA(root, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  // One byte more than the value may hold, so that a value stored without its
  // terminator still ends inside the buffer.
  BYTE raw[kRegistryTextBytes + 1] = {};
  DWORD type = 0, bytes = kRegistryTextBytes;
  LONG result = RegQueryValueExA(key, valueName, nullptr, &type, raw, &bytes);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  if (bytes > kRegistryTextBytes) return false;
  raw[bytes] = '\0';
  const char* text = reinterpret_cast<const char*>(raw);
  // An empty value counts as missing. FindRegisteredPath relies on this when it looks at
  // folder[length - 1].
  if (text[0] == '\0') return false;
  if (type == REG_EXPAND_SZ) {
    // The returned count includes the terminator, so needed equal to size still fits.
    DWORD needed = ExpandEnvironmentStringsA(text, out, static_cast<DWORD>(size));
    if (needed == 0 || needed > size) {
      out[0] = '\0';
      return false;
    }
    return out[0] != '\0';
  }
  size_t length = strlen(text);
  if (length >= size) return false;
  memcpy(out, text, length + 1);
  return true;
}

namespace {

// The registered location: PluginPath, else the InProcServer32 module's folder.
bool FindRegisteredPath(const char* ownIdentifier, const char* fileName, char* out, size_t size) {
  char folder[kRegistryTextBytes + 1];
  // Once PluginPath can be read it decides the registered location: the server module is not
  // consulted, even when the joined path turns out too long.
  if (ReadRegistryText(HKEY_LOCAL_MACHINE, ownIdentifier, "PluginPath", folder, sizeof folder)) {
    size_t length = strlen(folder);
    // "C:\Presets" gets a separator, while "C:\" already ends in one.
    const char* format = folder[length - 1] == '\\' ? "%s%s" : "%s\\%s";
    return JoinPath(out, size, format, folder, fileName);
  }

  char serverKey[384];
  int written = snprintf(serverKey, sizeof serverKey, "%s\\InProcserver32", ownIdentifier);
  if (written < 0 || static_cast<size_t>(written) >= sizeof serverKey) return false;
  char module[kRegistryTextBytes + 1];
  if (!ReadRegistryText(HKEY_LOCAL_MACHINE, serverKey, nullptr, module, sizeof module))
    return false;
  char* lastSlash = strrchr(module, '\\');
  if (!ContainsDllExtension(module) || !lastSlash) return false;
  // Ends the text just after the last backslash: "C:\Fx\a.dll" becomes "C:\Fx\", ready for the
  // file name.
  lastSlash[1] = '\0';
  return JoinPath(out, size, "%s%s", module, fileName);
}

}  // namespace

bool FindPresetFileBesideModule(HMODULE module, const char* fileName, char* out, size_t size) {
  if (!out || size == 0) return false;
  out[0] = '\0';
  if (!module || !fileName || !fileName[0]) return false;
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;  // none, or cut short
  char* lastSlash = strrchr(path, '\\');
  if (!lastSlash) return false;
  lastSlash[1] = '\0';
  return JoinPath(out, size, "%s%s", path, fileName);
}

bool FindPresetFilePath(const char* ownIdentifier, const char* fileName, HMODULE module, char* out,
                        size_t size) {
  if (!out || size == 0) return false;
  out[0] = '\0';
  if (!ownIdentifier || !ownIdentifier[0] || !fileName || !fileName[0]) return false;
  if (FindRegisteredPath(ownIdentifier, fileName, out, size)) return true;
  return module && FindPresetFileBesideModule(module, fileName, out, size);
}
