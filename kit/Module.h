// Per-module facts the kit records at process attach.
#pragma once
#include <windows.h>

// Call from DllMain(DLL_PROCESS_ATTACH): records the module handle, switches off thread
// notifications and records the operating system version. Programs that link the kit
// directly (tests, tools) may call KitSetModule with their own module handle instead.
void KitDllProcessAttach(HINSTANCE module);
void KitSetModule(HINSTANCE module);
HINSTANCE KitModule();          // null until recorded; then the module's handle
DWORD KitOsMajorVersion();
DWORD KitOsMinorVersion();
