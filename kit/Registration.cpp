/*
 * Writes and removes the registry class keys and filter mapper entries for a table of factory
 * templates. Registration writes the keys first and then runs MapperStep; removal goes the other
 * way round. MapperStep hands each template with setup data to KitMapperRegister, which picks the
 * mapper interface. A failure that ends the work leaves the steps already done in place.
 */
#include "kit/Registration.h"
#include "kit/ClassKeyPath.h"
#include "kit/Module.h"
#include <cstdio>
#include <cstring>
#include <strmif.h>
#include <uuids.h>

namespace {

// The mapper reports "file not found" when there was nothing to remove.
HRESULT MapperResult(HRESULT hr) {
  return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? S_OK : hr;
}

HRESULT SetStringValue(HKEY key, const char* name, const char* text) {
  // The size of a REG_SZ value includes the terminator, so "Both" is stored as 5 bytes. A null
  // name sets the key's default value.
  LONG rc = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                           static_cast<DWORD>(std::strlen(text) + 1));
  return HRESULT_FROM_WIN32(rc);
}

HRESULT ClassKeyName(REFCLSID clsid, char* out, size_t size) {
  return KitClassKeyPath(clsid, "", out, size) ? S_OK : E_FAIL;
}

HRESULT WriteClassKeys(const KitFactoryTemplate& tmpl, const char* modulePath) {
  char keyName[64];
  char name[256];
  HRESULT hr = ClassKeyName(*tmpl.clsid, keyName, sizeof(keyName));
  if (FAILED(hr)) return hr;
  int n = std::snprintf(name, sizeof(name), "%ls", tmpl.name ? tmpl.name : L"");
  // snprintf returns the length it needed: 255 characters fit, 256 would be cut and are refused. A
  // negative result means a character could not be converted.
  if (n < 0 || static_cast<size_t>(n) >= sizeof(name)) return E_FAIL;

  HKEY classKey = nullptr;
  LONG rc = RegCreateKeyExA(HKEY_CLASSES_ROOT, keyName, 0, nullptr, 0, KEY_WRITE, nullptr,
                            &classKey, nullptr);
  if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
  hr = SetStringValue(classKey, nullptr, name);
  HKEY serverKey = nullptr;
  if (SUCCEEDED(hr)) {
    rc = RegCreateKeyExA(classKey, "InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &serverKey,
                         nullptr);
    hr = HRESULT_FROM_WIN32(rc);
  }
  if (SUCCEEDED(hr)) hr = SetStringValue(serverKey, nullptr, modulePath);
  if (SUCCEEDED(hr)) hr = SetStringValue(serverKey, "ThreadingModel", "Both");
  if (serverKey) RegCloseKey(serverKey);
  RegCloseKey(classKey);
  return hr;
}

HRESULT RegisterWithMapper2(IFilterMapper2* mapper, const KitFilterSetup& setup, BOOL reg) {
  // Clearing an old entry is only a first step when registering, so this result is returned only
  // when reg is FALSE.
  HRESULT hr = MapperResult(mapper->UnregisterFilter(nullptr, nullptr, *setup.clsid));
  if (!reg) return hr;
  REGFILTER2 filter = {};
  // Version 1 makes the mapper read the pins as REGFILTERPINS, the type setup.pins has.
  filter.dwVersion = 1;
  filter.dwMerit = setup.merit;
  filter.cPins = setup.pinCount;
  filter.rgPins = setup.pins;
  return MapperResult(
      mapper->RegisterFilter(*setup.clsid, setup.name, nullptr, nullptr, nullptr, &filter));
}

HRESULT RegisterWithMapper1(IFilterMapper* mapper, const KitFilterSetup& setup, BOOL reg) {
  HRESULT hr = MapperResult(mapper->UnregisterFilter(*setup.clsid));
  if (!reg) return hr;
  hr = mapper->RegisterFilter(*setup.clsid, setup.name, setup.merit);
  // Pins go in before their media types, which refer to the pin by name. Two pins with one and
  // three types give two RegisterPin and four RegisterPinType calls.
  for (UINT p = 0; SUCCEEDED(hr) && p < setup.pinCount; ++p) {
    const REGFILTERPINS& pin = setup.pins[p];
    hr = mapper->RegisterPin(*setup.clsid, pin.strName, pin.bRendered, pin.bOutput, pin.bZero,
                             pin.bMany,
                             pin.clsConnectsToFilter ? *pin.clsConnectsToFilter : CLSID_NULL,
                             const_cast<LPWSTR>(pin.strConnectsToPin));
    for (UINT t = 0; SUCCEEDED(hr) && t < pin.nMediaTypes; ++t)
      hr = mapper->RegisterPinType(*setup.clsid, pin.strName, *pin.lpMediaType[t].clsMajorType,
                                   *pin.lpMediaType[t].clsMinorType);
  }
  return MapperResult(hr);
}

// COM is initialised around the mapper steps; a failing step stops the loop.
HRESULT MapperStep(const KitFactoryTemplate* table, int count, BOOL reg) {
  HRESULT init = CoInitialize(nullptr);
  HRESULT hr = S_OK;
  for (int i = 0; i < count && SUCCEEDED(hr); ++i)
    if (table[i].setup) hr = KitMapperRegister(table[i].setup, reg);
  // S_FALSE (COM already initialised on this thread) counts as success and needs its
  // CoUninitialize too. RPC_E_CHANGED_MODE is a failure: COM already runs in another mode, so the
  // steps still go ahead but there is nothing to balance.
  if (SUCCEEDED(init)) CoUninitialize();
  return hr;
}

}  // namespace

void KitGuidToString(REFGUID guid, WCHAR* out, int cch) {
  if (!out || cch <= 0) return;
  // A buffer below 39 characters makes StringFromGUID2 return 0; the result is then an empty
  // string.
  if (StringFromGUID2(guid, out, cch) == 0) out[0] = 0;
}

LONG KitDeleteKeyTree(HKEY parent, const char* subkey) {
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExA(parent, subkey, 0, KEY_READ | KEY_WRITE, &key);
  if (rc != ERROR_SUCCESS) return rc;
  char child[256];
  for (;;) {
    // RegEnumKeyExA overwrites len with the name's length, so it is reset for each child.
    DWORD len = sizeof(child);
    // Always index 0: each child is gone once deleted.
    rc = RegEnumKeyExA(key, 0, child, &len, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) break;
    rc = KitDeleteKeyTree(key, child);
    if (rc != ERROR_SUCCESS) {
      RegCloseKey(key);
      return rc;
    }
  }
  RegCloseKey(key);
  // RegDeleteKeyA refuses a key that still has subkeys, which is why the children go first.
  return RegDeleteKeyA(parent, subkey);
}

HRESULT KitMapperRegister(const KitFilterSetup* setup, BOOL reg) {
  if (!setup || !setup->clsid) return E_POINTER;
  IFilterMapper2* mapper2 = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFilterMapper2, reinterpret_cast<void**>(&mapper2));
  // The older mapper is tried only when this one cannot be created; a failed registration here is
  // returned as it is.
  if (SUCCEEDED(hr)) {
    hr = RegisterWithMapper2(mapper2, *setup, reg);
    mapper2->Release();
    return hr;
  }
  IFilterMapper* mapper = nullptr;
  hr = CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper,
                        reinterpret_cast<void**>(&mapper));
  if (FAILED(hr)) return hr;
  hr = RegisterWithMapper1(mapper, *setup, reg);
  mapper->Release();
  return hr;
}

HRESULT KitRegisterTemplates(const KitFactoryTemplate* table, int count) {
  char path[MAX_PATH];
  DWORD len = GetModuleFileNameA(KitModule(), path, MAX_PATH);
  // A return of MAX_PATH means the path was cut short, and a cut path must not reach
  // InprocServer32.
  if (len == 0 || len >= MAX_PATH) return E_FAIL;
  for (int i = 0; i < count; ++i) {
    HRESULT hr = WriteClassKeys(table[i], path);
    if (FAILED(hr)) return hr;
  }
  return MapperStep(table, count, TRUE);
}

HRESULT KitUnregisterTemplates(const KitFactoryTemplate* table, int count) {
  HRESULT hr = MapperStep(table, count, FALSE);
  if (FAILED(hr)) return hr;
  for (int i = 0; i < count; ++i) {
    char keyName[64];
    if (FAILED(ClassKeyName(*table[i].clsid, keyName, sizeof(keyName)))) return E_FAIL;
    LONG rc = KitDeleteKeyTree(HKEY_CLASSES_ROOT, keyName);
    // A key that is already gone counts as removed, so the loop goes on to the next template.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return HRESULT_FROM_WIN32(rc);
  }
  return S_OK;
}
