// The built server, loaded the way a host loads it.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <string>
#include "tests/support/HrCheck.h"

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
std::string TestFolder();  // the folder of the test program

// A new filter through the class factory (outer may be null), asking for riid.
HRESULT CreateFilter(IUnknown* outer, REFIID riid, void** ppv);

// Writes a WAV file: tag 1 (PCM) or 3 (float), or 0xFFFE for an extensible header.
bool WriteWav(const std::string& path, WORD tag, WORD channels, DWORD rate, WORD bits,
              const void* data, DWORD bytes);
// A file name unique to this process in the temporary folder.
std::string TempFile(const char* stem);

// Runs one command line and waits; the exit code, or -1 when it did not start.
int RunProcess(const std::string& commandLine, const char* extraEnvironment = nullptr);
