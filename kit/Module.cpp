#include "kit/Module.h"

// libstdc++: frees its emergency pool for exceptions (about 19 KB, taken by a
// constructor at load, never freed otherwise).
namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {
HINSTANCE g_module = nullptr;
}  // namespace

void KitSetModule(HINSTANCE module) { g_module = module; }

void KitDllProcessAttach(HINSTANCE module) {
  g_module = module;
  DisableThreadLibraryCalls(module);
}

void KitDllProcessDetach(HINSTANCE, LPVOID reserved) {
  if (reserved) return;  // the process is ending: the system takes everything back
  __gnu_cxx::__freeres();
}

HINSTANCE KitModule() { return g_module; }
