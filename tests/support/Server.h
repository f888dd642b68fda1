// The built server, loaded the way a host loads it, and what the tests that load it share:
// WAV files of their own and child processes (regsvr32, the tools).
#pragma once
#include <windows.h>
#include <strmif.h>
#include <string>
#include "tests/support/HrCheck.h"
#include "tools/chain/BuiltServer.h"

// The DLL beside the test program (TheServer, ServerPath, CreateFilter) comes from
// tools/chain/BuiltServer.h; the folder of the test program is ExeFolder().

// Writes a WAV file: tag 1 (PCM) or 3 (float), or 0xFFFE for an extensible header.
bool WriteWav(const std::string& path, WORD tag, WORD channels, DWORD rate, WORD bits,
              const void* data, DWORD bytes);
// A file name unique to this process in the temporary folder.
std::string TempFile(const char* stem);

// Runs one command line and waits; the exit code, or -1 when it did not start.
int RunProcess(const std::string& commandLine, const char* extraEnvironment = nullptr);
