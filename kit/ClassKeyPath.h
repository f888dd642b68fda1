// The registry path of a class's key, built in one place for registration, the
// server's own keys and the preset store.
#pragma once
#include <windows.h>

#include <cstdio>

// Writes prefix + "CLSID\{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hexadecimal,
// the form StringFromGUID2 gives) into out. prefix is "" for a key below
// HKEY_CLASSES_ROOT or "SOFTWARE\Classes\" for one below HKEY_CURRENT_USER or
// HKEY_LOCAL_MACHINE. False when out is null, empty or too small; out then holds the
// path cut short (or nothing).
inline bool KitClassKeyPath(REFCLSID clsid, const char* prefix, char* out, size_t size) {
  if (!out || size == 0) return false;
  const int n =
      std::snprintf(out, size, "%sCLSID\\{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                    prefix ? prefix : "", static_cast<unsigned long>(clsid.Data1), clsid.Data2,
                    clsid.Data3, clsid.Data4[0], clsid.Data4[1], clsid.Data4[2], clsid.Data4[3],
                    clsid.Data4[4], clsid.Data4[5], clsid.Data4[6], clsid.Data4[7]);
  return n > 0 && static_cast<size_t>(n) < size;
}

// The prefix for a class key below HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE.
constexpr char kKitClassesPrefix[] = "SOFTWARE\\Classes\\";
