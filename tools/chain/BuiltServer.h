// The built server beside the running program, loaded the way a host loads it.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <string>

struct ServerModule {
  typedef HRESULT(STDAPICALLTYPE* GetClassObjectFn)(REFCLSID, REFIID, void**);
  typedef HRESULT(STDAPICALLTYPE* PlainFn)();
  HMODULE module = nullptr;
  GetClassObjectFn getClassObject = nullptr;
  PlainFn canUnloadNow = nullptr;
  PlainFn registerServer = nullptr;
  PlainFn unregisterServer = nullptr;
};

// Loaded once per process; every entry point is null when the DLL did not load.
const ServerModule& TheServer();
std::string ExeFolder();   // the running program's folder, without a trailing backslash
std::string ServerPath();  // the DLL in that folder

// A new filter through the class factory (outer may be null), asking for riid.
HRESULT CreateFilter(IUnknown* outer, REFIID riid, void** ppv);
