// Turns a hung test into a failure: every test of a program that links TestWatchdog.cpp
// must finish within kTestWatchdogMs, or the program names the test and exits with code 3.
// A deadlock cannot be undone from inside the process (its threads hold locks that the
// fixture's teardown would need), so ending the process is the only way to report it.
#pragma once
#include <windows.h>

const DWORD kTestWatchdogMs = 30000;

// Reports a failure that leaves threads stuck, then ends the process with code 3.
[[noreturn]] void TestWatchdogAbandon(const char* what);
