/*
 * Converts text between UTF-8 and UTF-16 and turns system codes into readable messages. Both
 * conversions call the Windows function twice, first to learn the size and then to fill a string
 * of that size. The message functions end in Utf8, and Failed builds on HResultText.
 */
#include "tools/render/TextUtil.h"
#include <cstdio>

std::string Utf8(const WCHAR* text) {
  if (!text || !*text) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The length of -1 makes n count the terminator, so 1 means no text and 0 a failed call. The
  // final resize drops the terminator again.
  if (n <= 1) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

// Passing c_str() means the text ends at the first embedded null character.
std::string Utf8(const std::wstring& text) { return Utf8(text.c_str()); }

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  if (n <= 1) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

std::string SystemMessage(DWORD code) {
  WCHAR buffer[512];
  // IGNORE_INSERTS leaves placeholders such as %1 in the text, as there are no arguments to fill
  // them.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, buffer, sizeof buffer / sizeof buffer[0], nullptr);
  while (n > 0 && (buffer[n - 1] == L'\r' || buffer[n - 1] == L'\n' || buffer[n - 1] == L' ')) --n;
  if (n == 0) {
    char text[32];
    snprintf(text, sizeof text, "error %lu", static_cast<unsigned long>(code));
    return text;
  }
  // n excludes the terminator, so this index stays inside the buffer.
  buffer[n] = 0;
  return Utf8(buffer);
}

std::string HResultText(HRESULT hr) {
  char code[16];
  snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  WCHAR buffer[512];
  DWORD n =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(hr), 0, buffer, sizeof buffer / sizeof buffer[0], nullptr);
  while (n > 0 && (buffer[n - 1] == L'\r' || buffer[n - 1] == L'\n' || buffer[n - 1] == L' ')) --n;
  if (n == 0) return code;
  buffer[n] = 0;
  return std::string(code) + " (" + Utf8(buffer) + ")";
}

bool Failed(HRESULT hr, const std::string& what, std::string* error) {
  // Any success code, S_FALSE included, leaves *error untouched.
  if (SUCCEEDED(hr)) return false;
  *error = what + ": " + HResultText(hr);
  return true;
}
