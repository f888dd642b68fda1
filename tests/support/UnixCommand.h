// Linux programs run from a test under Wine: xdotool's real pointer and key input.
#pragma once
#include <windows.h>
#include <string>

// Runs a Linux program (for example xdotool) and waits for it, handling the calling
// thread's messages meanwhile; its exit code or -1.
int RunUnix(const std::string& commandLine);
bool HaveXdotool();
