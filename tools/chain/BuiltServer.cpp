/*
 * Loads the DLL that lies beside the running program and creates filters from it by calling its
 * exported class factory function directly, without a registry lookup. CreateFilter goes through
 * TheServer, which loads the module on first use.
 */
#include "tools/chain/BuiltServer.h"

#include "kvGuids.h"

std::string ExeFolder() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut off and 0 means failure; both give an empty string
  // and so the folder ".".
  const std::string file(path, n < MAX_PATH ? n : 0);
  const size_t slash = file.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

std::string ServerPath() { return ExeFolder() + "\\" KV_DLL_NAME; }

const ServerModule& TheServer() {
  // The static is initialised once, so a failed load is remembered too and not tried again.
  static const ServerModule server = [] {
    ServerModule s;
    s.module = LoadLibraryA(ServerPath().c_str());
    if (s.module) {
      s.getClassObject = reinterpret_cast<ServerModule::GetClassObjectFn>(
          reinterpret_cast<void*>(GetProcAddress(s.module, "DllGetClassObject")));
      s.canUnloadNow = reinterpret_cast<ServerModule::PlainFn>(
          reinterpret_cast<void*>(GetProcAddress(s.module, "DllCanUnloadNow")));
      s.registerServer = reinterpret_cast<ServerModule::PlainFn>(
          reinterpret_cast<void*>(GetProcAddress(s.module, "DllRegisterServer")));
      s.unregisterServer = reinterpret_cast<ServerModule::PlainFn>(
          reinterpret_cast<void*>(GetProcAddress(s.module, "DllUnregisterServer")));
    }
    return s;
  }();
  return server;
}

HRESULT CreateFilter(IUnknown* outer, REFIID riid, void** ppv) {
  const ServerModule& server = TheServer();
  if (!server.getClassObject) return E_FAIL;
  IClassFactory* factory = nullptr;
  HRESULT hr =
      server.getClassObject(CLSID_kvWahwah, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, riid, ppv);
  factory->Release();
  return hr;
}
