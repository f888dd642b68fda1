#include "tests/support/UnixCommand.h"

#include <stdio.h>
#include <vector>

// A Linux program started from Wine hands back no handle to wait on, so the shell
// that runs it leaves its exit code in a file that the test polls for.
int RunUnix(const std::string& commandLine) {
  static LONG counter = 0;
  char marker[96];
  snprintf(marker, sizeof(marker), "/tmp/kv-editor-test-%lu-%ld.rc", GetCurrentProcessId(),
           InterlockedIncrement(&counter));
  std::string markerWindows = std::string("Z:") + marker;
  for (char& c : markerWindows)
    if (c == '/') c = '\\';
  DeleteFileA(markerWindows.c_str());
  std::string line = "/bin/sh -c \"" + commandLine + "; echo $? > " + marker + "\"";
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back(0);
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return -1;
  if (pi.hThread) CloseHandle(pi.hThread);
  if (pi.hProcess) CloseHandle(pi.hProcess);
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 10000) {
    FILE* f = fopen(markerWindows.c_str(), "r");
    if (f) {
      int code = -1;
      const bool read = fscanf(f, "%d", &code) == 1;
      fclose(f);
      if (read) {
        DeleteFileA(markerWindows.c_str());
        return code;
      }
    }
    // The caller's windows keep answering while it waits.
    for (MSG msg; PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(10);
  }
  return -1;
}

bool HaveXdotool() {
  return GetFileAttributesA("Z:\\usr\\bin\\xdotool") != INVALID_FILE_ATTRIBUTES;
}
