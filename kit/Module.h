// Per-module facts the kit records at process attach.
#pragma once
#include <windows.h>

// Call from DllMain(DLL_PROCESS_ATTACH): records the module handle and switches off
// thread notifications. Programs that link the kit directly (tests, tools) may call
// KitSetModule with their own module handle instead.
void KitDllProcessAttach(HINSTANCE module);
void KitSetModule(HINSTANCE module);
// Call from DllMain(DLL_PROCESS_DETACH). When the DLL is freed while the process
// goes on (reserved null), gives back the statically linked C++ runtime's
// emergency pool for exceptions (about 19 KB, taken at load and otherwise kept).
// No exception may be thrown in the DLL afterwards.
void KitDllProcessDetach(HINSTANCE module, LPVOID reserved);
HINSTANCE KitModule();  // null until recorded; then the module's handle
