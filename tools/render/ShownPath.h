// File names as the user knows them. Under Wine the Linux wrapper hands the tool
// "Z:\home\me\in.wav" for "in.wav"; messages and the summary give the Linux name back.
#pragma once
#include <windows.h>
#include <string>

// "-" stands for standard input or output.
inline bool IsStdStream(const std::wstring& path) { return path == L"-"; }

// The name to show for a path the user gave: under Wine, a name on the Z: drive as its
// Linux path, relative to the current folder when it lies inside it; any other name as
// given. relativeOk false keeps the Linux path absolute (for names the user did not give).
std::string ShownPath(const std::wstring& path, bool relativeOk = true);

// The module holding code or data at address (null when none), and its full path ("" when
// none).
HMODULE ModuleOf(const void* address);
std::wstring ModulePathOf(const void* address);
