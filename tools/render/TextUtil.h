// Small text helpers: UTF-8 <-> UTF-16 and readable system error texts.
#pragma once
#include <windows.h>
#include <string>

std::string Utf8(const std::wstring& text);
std::string Utf8(const WCHAR* text);
std::wstring Widen(const std::string& utf8);
// The system's message for a Win32 error code, without the trailing line break.
std::string SystemMessage(DWORD code);
// "0x80070057 (The parameter is incorrect.)", or just the code when the system has no text.
std::string HResultText(HRESULT hr);
// False for a success; for a failure true, with "what: <HResultText>" in *error.
bool Failed(HRESULT hr, const std::string& what, std::string* error);
