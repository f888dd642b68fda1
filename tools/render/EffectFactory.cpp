#include "tools/render/EffectFactory.h"
#include <wrl/client.h>
#include <vector>
#include "kvGuids.h"
#include "tools/render/ShownPath.h"
#include "tools/render/TextUtil.h"

using Microsoft::WRL::ComPtr;

namespace {

std::wstring DllBesideTool() {
  std::vector<wchar_t> path(32768);
  DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // On truncation the returned length equals the buffer size, so that case counts as a failure and
  // gives an empty path.
  if (n == 0 || n >= path.size()) return std::wstring();
  std::wstring dir(path.data(), n);
  const size_t slash = dir.find_last_of(L"\\/");
  // Keeps the separator, so the DLL name can be appended directly.
  dir.resize(slash == std::wstring::npos ? 0 : slash + 1);
  return dir + L"" KV_DLL_NAME;
}

HRESULT CreateFromDll(IBaseFilter** out, std::string* origin, std::string* error) {
  ComPtr<IClassFactory> factory;
  HRESULT hr = GetClassObjectBesideTool(CLSID_kvWahwah, factory.GetAddressOf(), error);
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(out));
  if (FAILED(hr)) {
    *error = "cannot create the kv:Wahwah filter from " + ShownPath(DllBesideTool(), false) + ": " +
             HResultText(hr);
    return hr;
  }
  *origin = ShownPath(DllBesideTool(), false) + " (not registered: the DLL beside the tool)";
  return S_OK;
}

}  // namespace

HRESULT GetClassObjectBesideTool(REFCLSID clsid, IClassFactory** out, std::string* error) {
  const std::wstring path = DllBesideTool();
  // Kept loaded for the life of the process: the filter's code lives in it.
  HMODULE dll = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!dll) {
    const DWORD code = GetLastError();
    *error = "kv:Wahwah is not registered and " + ShownPath(path, false) +
             " cannot be loaded: " + SystemMessage(code);
    return HRESULT_FROM_WIN32(code);
  }
  using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  auto getClassObject = reinterpret_cast<GetClassObjectFn>(
      reinterpret_cast<void*>(GetProcAddress(dll, "DllGetClassObject")));
  if (!getClassObject) {
    *error = ShownPath(path, false) + " has no DllGetClassObject export";
    return E_NOINTERFACE;
  }
  const HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(out));
  if (FAILED(hr)) *error = ShownPath(path, false) + " does not serve the class: " + HResultText(hr);
  return hr;
}

HRESULT CreateEffect(IBaseFilter** out, std::string* origin, std::string* error) {
  HRESULT hr = CoCreateInstance(CLSID_kvWahwah, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(out));
  if (SUCCEEDED(hr)) {
    // The module that holds the object's code: the DLL the registration points at.
    const std::wstring dll = ModulePathOf(*reinterpret_cast<void**>(*out));
    *origin =
        (dll.empty() ? std::string("kv:Wahwah") : ShownPath(dll, false)) + " (registered server)";
    return hr;
  }
  return CreateFromDll(out, origin, error);
}
