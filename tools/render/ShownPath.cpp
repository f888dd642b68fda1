/*
 * Finds printable names for paths and modules. ShownPath asks Wine for the Unix name of a path and
 * shortens it against the current folder, whose name is translated the same way so that the two
 * can be compared as text. Where no Unix name is to be had, it falls back to the path as UTF-8.
 */
#include "tools/render/ShownPath.h"
#include <vector>
#include "tools/render/TextUtil.h"

namespace {

// Wine's own export: the Unix name of a Windows path, from the process heap; absent on
// Windows.
using UnixNameFn = char*(__cdecl*)(const WCHAR*);

UnixNameFn UnixNameFunction() {
  static const UnixNameFn fn = reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  return fn;
}

// A separator must follow the colon: "Z:in.wav" is relative to the drive's current folder and is
// not accepted here.
bool OnDriveZ(const std::wstring& path) {
  return path.size() >= 3 && (path[0] == L'Z' || path[0] == L'z') && path[1] == L':' &&
         (path[2] == L'\\' || path[2] == L'/');
}

// The Linux name of a Z: path, or "" when there is none.
std::string UnixName(const std::wstring& path) {
  const UnixNameFn fn = UnixNameFunction();
  if (!fn || !OnDriveZ(path)) return std::string();
  char* name = fn(path.c_str());
  if (!name) return std::string();
  std::string text = name;
  // The text has been copied by now, and the name is the caller's to free.
  HeapFree(GetProcessHeap(), 0, name);
  return text;
}

}  // namespace

std::string ShownPath(const std::wstring& path, bool relativeOk) {
  if (IsStdStream(path)) return "-";
  const std::string unix = UnixName(path);
  if (unix.empty()) return Utf8(path);
  if (!relativeOk) return unix;
  std::vector<wchar_t> here(32768);
  const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(here.size()), here.data());
  // For a buffer that is too small the call returns the size needed, so n counts as a length only
  // when below the buffer's size.
  std::string folder = n && n < here.size() ? UnixName(std::wstring(here.data(), n)) : "";
  // The closing slash makes the prefix end at a folder boundary: "/home/me/" matches
  // "/home/me/in.wav" but not "/home/me2/in.wav". A current folder of "/" is passed over below, so
  // names there stay absolute.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (folder.size() > 1 && unix.size() > folder.size() &&
      unix.compare(0, folder.size(), folder) == 0)
    return unix.substr(folder.size());
  return unix;
}

// The module's reference count is left as it was, so the caller must not free the handle.
HMODULE ModuleOf(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &module))
    return nullptr;
  return module;
}

std::wstring ModulePathOf(const void* address) {
  const HMODULE module = ModuleOf(address);
  if (!module) return std::wstring();
  std::vector<wchar_t> path(32768);
  const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
  // A truncated name is reported as the full buffer size, and yields "" rather than a cut path.
  return n && n < path.size() ? std::wstring(path.data(), n) : std::wstring();
}
