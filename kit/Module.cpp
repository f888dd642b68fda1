#include "kit/Module.h"

// libstdc++: frees its emergency pool for exceptions (about 19 KB, taken by a
// constructor at load, never freed otherwise).
namespace __gnu_cxx {
void __freeres() noexcept;
}
// The thread library's TLS callback (winpthreads, linked statically with the
// posix thread model). The runtime's constructors take a mutex at load, which
// makes the library attach a record to the loading thread (an event and a
// duplicate of the thread's handle); it lets go of that record only when it is
// told the thread has ended.
extern "C" const PIMAGE_TLS_CALLBACK __xl_f;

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

void KitDllProcessDetach(HINSTANCE module, LPVOID reserved) {
  if (reserved) return;  // the process is ending: the system takes everything back
  __gnu_cxx::__freeres();
  // As far as the thread library goes, this thread is done with the DLL: it
  // will not run any of its code again once the unload completes.
  if (__xl_f) __xl_f(module, DLL_THREAD_DETACH, nullptr);
}

HINSTANCE KitModule() { return g_module; }
DWORD KitOsMajorVersion() { return g_osMajor; }
DWORD KitOsMinorVersion() { return g_osMinor; }
