#include "kit/Module.h"

// libstdc++: frees its emergency pool for exceptions (about 19 KB, taken by a
// constructor at load, never freed otherwise).
namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {
HINSTANCE g_module = nullptr;
DWORD g_osMajor = 0;
DWORD g_osMinor = 0;
}  // namespace

void KitSetModule(HINSTANCE module) { g_module = module; }

void KitDllProcessAttach(HINSTANCE module) {
  g_module = module;
  DisableThreadLibraryCalls(module);
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (GetVersionExA(&info)) {
#pragma GCC diagnostic pop
    g_osMajor = info.dwMajorVersion;
    g_osMinor = info.dwMinorVersion;
  }
}

void KitDllProcessDetach(HINSTANCE, LPVOID reserved) {
  if (reserved) return;  // the process is ending: the system takes everything back
  __gnu_cxx::__freeres();
}

HINSTANCE KitModule() { return g_module; }
DWORD KitOsMajorVersion() { return g_osMajor; }
DWORD KitOsMinorVersion() { return g_osMinor; }
