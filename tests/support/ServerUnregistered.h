// The built server unregistered for the life of the object with the system's regsvr32,
// and registered again afterwards when it was before. Tests that use it hold the
// registry lock.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <string>
#include "kvGuids.h"
#include "tests/support/Server.h"

class ServerUnregistered {
public:
  ServerUnregistered() {
    wchar_t clsid[40] = {};
    StringFromGUID2(CLSID_kvWahwah, clsid, 40);
    HKEY key = nullptr;
    m_wasRegistered = RegOpenKeyExW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + clsid).c_str(),
                                    0, KEY_READ, &key) == ERROR_SUCCESS;
    if (key) RegCloseKey(key);
    m_ok = !m_wasRegistered || Regsvr32("/u /s") == 0;
  }
  ~ServerUnregistered() {
    if (m_wasRegistered) Regsvr32("/s");
  }
  ServerUnregistered(const ServerUnregistered&) = delete;
  ServerUnregistered& operator=(const ServerUnregistered&) = delete;
  bool Ok() const { return m_ok; }

private:
  static int Regsvr32(const char* options) {
    return RunProcess(std::string("regsvr32 ") + options + " \"" + ServerPath() + "\"");
  }
  bool m_wasRegistered = false;
  bool m_ok = false;
};
