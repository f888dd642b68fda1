/*
 * Gives tests their own WAV files and child processes. WriteWav lays out the RIFF header and the
 * samples in one pass, TempFile supplies names for such files, and RunProcess starts a command
 * line, optionally with one changed environment variable, and waits a limited time for its exit
 * code.
 */
#include "tests/support/Server.h"
#include <cstdio>
#include <cstring>
#include <vector>
#include <mmreg.h>
#include "tests/support/WaveFormat.h"

bool WriteWav(const std::string& path, WORD tag, WORD channels, DWORD rate, WORD bits,
              const void* data, DWORD bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool extensible = tag == WAVE_FORMAT_EXTENSIBLE;
  WAVEFORMATEXTENSIBLE wf = {};
  wf.Format = MakeWaveFormat(tag, channels, rate, bits);
  // A plain header writes the first 16 bytes of the structure, which leaves out cbSize. The
  // extensible one writes all 40: the 18 of WAVEFORMATEX and the 22 that cbSize announces.
  DWORD fmtBytes = 16;
  if (extensible) {
    wf.Format.cbSize = 22;
    wf.Samples.wValidBitsPerSample = bits;
    wf.dwChannelMask = channels == 2 ? 3 : 4;
    // KSDATAFORMAT_SUBTYPE_IEEE_FLOAT: the float tag in the base GUID.
    wf.SubFormat = {
        WAVE_FORMAT_IEEE_FLOAT, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    fmtBytes = 40;
  }
  // The RIFF size covers everything after its own field: 1000 data bytes with a 16-byte format
  // give 4 + 8 + 16 + 8 + 1000 = 1036.
  DWORD riffSize = 4 + 8 + fmtBytes + 8 + bytes;
  bool ok = std::fwrite("RIFF", 1, 4, f) == 4 && std::fwrite(&riffSize, 4, 1, f) == 1 &&
            std::fwrite("WAVEfmt ", 1, 8, f) == 8 && std::fwrite(&fmtBytes, 4, 1, f) == 1 &&
            std::fwrite(&wf, 1, fmtBytes, f) == fmtBytes && std::fwrite("data", 1, 4, f) == 4 &&
            std::fwrite(&bytes, 4, 1, f) == 1 && std::fwrite(data, 1, bytes, f) == bytes;
  // Closing comes first so that the file is closed even after a short write; a failed close also
  // counts as failure.
  return std::fclose(f) == 0 && ok;
}

std::string TempFile(const char* stem) {
  static LONG counter = 0;
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  char name[MAX_PATH + 64];
  // The process id separates programs running at once and the counter separates calls within one.
  // The file itself is not created.
  std::snprintf(name, sizeof(name), "%skv-%s-%lu-%ld.wav", folder, stem, GetCurrentProcessId(),
                InterlockedIncrement(&counter));
  return name;
}

int RunProcess(const std::string& commandLine, const char* extraEnvironment) {
  std::vector<char> env;
  if (extraEnvironment) {
    // The current environment with NAME=VALUE put in place of any NAME it had.
    const char* eq = std::strchr(extraEnvironment, '=');
    // The length includes the equals sign, so PATH= does not also replace PATHEXT=. Without an
    // equals sign it is 0 and every existing entry is kept.
    const size_t nameLength = eq ? static_cast<size_t>(eq - extraEnvironment) + 1 : 0;
    char* block = GetEnvironmentStringsA();
    env.insert(env.end(), extraEnvironment, extraEnvironment + std::strlen(extraEnvironment) + 1);
    for (const char* p = block; *p; p += std::strlen(p) + 1)
      if (!nameLength || _strnicmp(p, extraEnvironment, nameLength) != 0)
        env.insert(env.end(), p, p + std::strlen(p) + 1);
    // Each entry carries its own terminator; this extra one ends the block.
    env.push_back(0);
    FreeEnvironmentStringsA(block);
  }
  std::vector<char> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0,
                      env.empty() ? nullptr : env.data(), nullptr, &si, &pi))
    return -1;
  // Well inside the test watchdog's limit. A child that hangs is ended and reported as
  // STILL_ACTIVE, which no caller takes for success or for an HRESULT failure.
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(pi.hProcess, 20000) == WAIT_OBJECT_0)
    GetExitCodeProcess(pi.hProcess, &code);
  else
    TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}
