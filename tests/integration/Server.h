// The built server, loaded the way a host loads it.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <cstdio>
#include <string>
#include <gtest/gtest.h>

struct Server {
  typedef HRESULT(STDAPICALLTYPE* GetClassObjectFn)(REFCLSID, REFIID, void**);
  typedef HRESULT(STDAPICALLTYPE* PlainFn)();
  HMODULE module = nullptr;
  GetClassObjectFn getClassObject = nullptr;
  PlainFn canUnloadNow = nullptr;
  PlainFn registerServer = nullptr;
  PlainFn unregisterServer = nullptr;
};

// The DLL beside the test program, loaded once per process.
const Server& TheServer();
std::string ServerPath();
std::string TestFolder();   // the folder of the test program

// A new filter through the class factory (outer may be null), asking for riid.
HRESULT CreateFilter(IUnknown* outer, REFIID riid, void** ppv);

// Writes a WAV file: tag 1 (PCM) or 3 (float), or 0xFFFE for an extensible header.
bool WriteWav(const std::string& path, WORD tag, WORD channels, DWORD rate, WORD bits,
              const void* data, DWORD bytes);
// A file name unique to this process in the temporary folder.
std::string TempFile(const char* stem);

// Runs one command line and waits; the exit code, or -1 when it did not start.
int RunProcess(const std::string& commandLine, const char* extraEnvironment = nullptr);

// HRESULT comparison that prints both codes in hex.
inline ::testing::AssertionResult HrEqual(const char* expectedText, const char* callText, HRESULT expected,
                                          HRESULT actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  char text[64];
  std::snprintf(text, sizeof(text), "0x%08lX, expected 0x%08lX", static_cast<unsigned long>(actual),
                static_cast<unsigned long>(expected));
  (void)expectedText;
  return ::testing::AssertionFailure() << callText << " returned " << text;
}
#define EXPECT_HR(expected, call) EXPECT_PRED_FORMAT2(HrEqual, expected, call)
#define ASSERT_HR(expected, call) ASSERT_PRED_FORMAT2(HrEqual, expected, call)
