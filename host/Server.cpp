// The server's entry points: class objects, unloading, registration.
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <uuids.h>
#include "kvGuids.h"
#include "kit/ClassFactory.h"
#include "kit/ClassKeyPath.h"
#include "kit/Module.h"
#include "kit/Registration.h"
#include "host/FilterSetup.h"
#include "host/RuntimeThreads.h"

namespace {

// Older hosts look for the filter's pins under its class key and for its name under
// Filter\{clsid}. Written after a successful registration; failures are not reported.
struct LegacyPin {
  const char* key;
  DWORD direction;
};
const LegacyPin kLegacyPins[] = {{"In", 0}, {"Out", 1}};
const char* const kLegacyFlags[] = {"AllowedMany", "AllowedZero", "IsRendered"};

void SetDword(HKEY key, const char* name, DWORD value) {
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

// Creates the pin's key with its flags and direction, then an empty key for its one media type. A
// name that does not fit or a key that cannot be created ends the function early; what was written
// before that stays.
void WriteLegacyPin(HKEY classKey, const LegacyPin& pin, const WCHAR* major, const WCHAR* minor) {
  char name[160];
  int n = std::snprintf(name, sizeof(name), "Pins\\%s", pin.key);
  if (n < 0 || static_cast<size_t>(n) >= sizeof(name)) return;
  HKEY pinKey = nullptr;
  if (RegCreateKeyExA(classKey, name, 0, nullptr, 0, KEY_WRITE, nullptr, &pinKey, nullptr) !=
      ERROR_SUCCESS)
    return;
  for (const char* flag : kLegacyFlags) SetDword(pinKey, flag, 0);
  SetDword(pinKey, "Direction", pin.direction);
  RegCloseKey(pinKey);
  // With two 38-character GUID strings, the longer name, the one for Out, takes 92 of the 160
  // characters.
  n = std::snprintf(name, sizeof(name), "Pins\\%s\\Types\\%ls\\%ls", pin.key, major, minor);
  if (n < 0 || static_cast<size_t>(n) >= sizeof(name)) return;
  HKEY typeKey = nullptr;
  // The path itself carries the information, so the key gets no value and is closed at once.
  if (RegCreateKeyExA(classKey, name, 0, nullptr, 0, KEY_WRITE, nullptr, &typeKey, nullptr) ==
      ERROR_SUCCESS)
    RegCloseKey(typeKey);
}

void WriteLegacyKeys() {
  WCHAR clsid[40], major[40], minor[40];
  KitGuidToString(CLSID_kvWahwah, clsid, 40);
  KitGuidToString(MEDIATYPE_Audio, major, 40);
  KitGuidToString(MEDIASUBTYPE_NULL, minor, 40);
  char keyName[64];
  HKEY classKey = nullptr;
  // Opened, not created: the class key has to exist already, from KitRegisterTemplates. If it
  // cannot be opened, the pins are skipped and the Filter key below is still attempted.
  if (KitClassKeyPath(CLSID_kvWahwah, "", keyName, sizeof(keyName)) &&
      RegOpenKeyExA(HKEY_CLASSES_ROOT, keyName, 0, KEY_WRITE, &classKey) == ERROR_SUCCESS) {
    for (const LegacyPin& pin : kLegacyPins) WriteLegacyPin(classKey, pin, major, minor);
    RegCloseKey(classKey);
  }
  int n = std::snprintf(keyName, sizeof(keyName), "Filter\\%ls", clsid);
  char name[128];
  int m = std::snprintf(name, sizeof(name), "%ls", kFilterName);
  HKEY filterKey = nullptr;
  if (n > 0 && static_cast<size_t>(n) < sizeof(keyName) && m > 0 &&
      static_cast<size_t>(m) < sizeof(name) &&
      RegCreateKeyExA(HKEY_CLASSES_ROOT, keyName, 0, nullptr, 0, KEY_WRITE, nullptr, &filterKey,
                      nullptr) == ERROR_SUCCESS) {
    // The null value name sets the key's default value; m + 1 counts the closing zero, which
    // REG_SZ data has to include.
    RegSetValueExA(filterKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                   static_cast<DWORD>(m + 1));
    RegCloseKey(filterKey);
  }
}

// Goes through the whole template table, although WriteLegacyKeys makes a Filter key for one
// class. The result of each deletion is ignored, so one failure does not stop the rest.
void DeleteFilterKeys() {
  for (const KitFactoryTemplate& tmpl : kTemplates) {
    WCHAR clsid[40];
    KitGuidToString(*tmpl.clsid, clsid, 40);
    char keyName[64];
    int n = std::snprintf(keyName, sizeof(keyName), "Filter\\%ls", clsid);
    if (n > 0 && static_cast<size_t>(n) < sizeof(keyName))
      KitDeleteKeyTree(HKEY_CLASSES_ROOT, keyName);
  }
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) KitDllProcessAttach(module);
  if (reason == DLL_PROCESS_DETACH) {
    KitDllProcessDetach(module, reserved);
    // A null reserved means FreeLibrary, a non-null one the end of the process. This comes after
    // the kit's own detach because no exception may be thrown in the DLL once the runtime's keys
    // are gone.
    if (!reserved) ReleaseRuntimeThreads();  // freed while the process goes on
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return KitGetClassObject(kTemplates, kTemplateCount, clsid, riid, ppv);
}

STDAPI DllCanUnloadNow() { return KitCanUnloadNow(); }

STDAPI DllRegisterServer() {
  HRESULT hr = KitRegisterTemplates(kTemplates, kTemplateCount);
  // Has to follow the registration, which makes the class key that the pins go under. The returned
  // result speaks for the registration alone.
  if (SUCCEEDED(hr)) WriteLegacyKeys();
  return hr;
}

STDAPI DllUnregisterServer() {
  HRESULT hr = KitUnregisterTemplates(kTemplates, kTemplateCount);
  // Stricter than SUCCEEDED: another success code, such as S_FALSE, leaves the Filter keys in
  // place.
  if (hr == S_OK) DeleteFilterKeys();
  return hr;
}
