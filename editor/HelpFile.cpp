// The help file beside the module, opened through the HTML Help control. The control
// is loaded on first use; a failure to find it is remembered for the module's life.
#include <stdio.h>
#include <string.h>

#include "editor/QvPlugInPropPage.h"
#include "kit/Module.h"

namespace {

const char kHelpFileName[] = "VelunorkvWahwah.chm";
const char kHtmlHelpKey[] = "CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32";
const UINT kDisplayTopic = 0;  // HH_DISPLAY_TOPIC
const int kHtmlHelpOrdinal = 14;

typedef HWND(WINAPI* HtmlHelpFn)(HWND, LPCSTR, UINT, DWORD_PTR);

HtmlHelpFn g_htmlHelp = nullptr;
bool g_htmlHelpFailed = false;

// The registered path of the HTML Help control, expanded; false when there is none.
bool RegisteredHtmlHelpPath(char* path, size_t size) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kHtmlHelpKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  char value[MAX_PATH] = "";
  DWORD type = 0;
  DWORD bytes = sizeof(value) - 1;
  const LONG status =
      RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  value[bytes < sizeof(value) ? bytes : sizeof(value) - 1] = 0;
  if (!value[0]) return false;
  if (type == REG_EXPAND_SZ) {
    const DWORD needed = ExpandEnvironmentStringsA(value, path, static_cast<DWORD>(size));
    return needed > 0 && needed <= size;
  }
  lstrcpynA(path, value, static_cast<int>(size));
  return true;
}

HtmlHelpFn FindHtmlHelp() {
  if (g_htmlHelp || g_htmlHelpFailed) return g_htmlHelp;
  HMODULE library = nullptr;
  char path[MAX_PATH];
  if (RegisteredHtmlHelpPath(path, sizeof(path))) library = LoadLibraryA(path);
  if (!library) library = LoadLibraryA("hhctrl.ocx");
  // A loaded library stays loaded: windows it opened may outlive the page.
  if (library)
    g_htmlHelp = reinterpret_cast<HtmlHelpFn>(
        reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(kHtmlHelpOrdinal))));
  if (!g_htmlHelp) g_htmlHelpFailed = true;
  return g_htmlHelp;
}

}  // namespace

void GetHelpFilePath(char* path, size_t size) {
  if (!path || size == 0) return;
  char module[MAX_PATH] = "";
  const DWORD length = GetModuleFileNameA(KitModule(), module, sizeof(module));
  if (length >= sizeof(module)) module[sizeof(module) - 1] = 0;
  char* name = module;
  for (char* p = module; *p; ++p)
    if (*p == '\\' || *p == ':') name = p + 1;
  *name = 0;
  snprintf(path, size, "%s%s", module, kHelpFileName);
}

void OpenHelpFile(HWND owner) {
  char path[MAX_PATH];
  GetHelpFilePath(path, sizeof(path));
  HtmlHelpFn htmlHelp = FindHtmlHelp();
  HWND help = htmlHelp ? htmlHelp(owner, path, kDisplayTopic, 0) : nullptr;
  if (help) return;
  char text[MAX_PATH + 64];
  snprintf(text, sizeof(text), "Unable to open the Velunor:kv Wahwah help file:\n%s", path);
  MessageBoxA(owner, text, "Error", MB_ICONWARNING);
}
