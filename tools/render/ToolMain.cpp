/*
 * Runs a console tool from command line to exit code. RunConsoleTool parses first, so a usage
 * error or a request for help ends before the control handler is installed or COM started; only
 * then does it call run, and it closes COM again on the way out.
 */
#include "tools/render/ToolMain.h"
#include <objbase.h>
#include <ole2.h>
#include <shellapi.h>
#include <cstdio>
#include <cstring>
#include <new>

int ToolFail(const char* name, const std::string& text) {
  fprintf(stderr, "%s: error: %s\n", name, text.c_str());
  return kExitFailed;
}

void ToolWarn(const char* name, const std::string& text) {
  fprintf(stderr, "%s: warning: %s\n", name, text.c_str());
}

int RunConsoleTool(
    const ConsoleTool& tool,
    const std::function<bool(int argc, wchar_t** argv, bool* help, std::string* error)>& parse,
    const std::function<int()>& run) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return ToolFail(tool.name, "cannot read the command line");
  bool help = false;
  std::string error;
  const bool parsed = parse(argc, argv, &help, &error);
  // The argument strings go with this block, so parse must have copied whatever it keeps.
  LocalFree(argv);
  if (!parsed) {
    ToolFail(tool.name, error);
    // The usage text's first line, so a mistyped command shows its right form.
    const char* lineEnd = strchr(tool.usage, '\n');
    fprintf(stderr, "%.*s\n", static_cast<int>(lineEnd ? lineEnd - tool.usage : strlen(tool.usage)),
            tool.usage);
    return kExitUsage;
  }
  if (help) {
    fputs(tool.usage, stdout);
    return kExitOk;
  }
  SetConsoleCtrlHandler(tool.onConsoleControl, TRUE);
  const HRESULT started =
      tool.singleThreaded ? OleInitialize(nullptr) : CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // A failed start must not be balanced by an uninitialize, hence the direct return.
  if (FAILED(started)) return ToolFail(tool.name, "cannot start COM");
  int rc;
  // Caught here, inside the COM section, so that running out of memory in run still reaches the
  // matching uninitialize below.
  try {
    rc = run();
  } catch (const std::bad_alloc&) {
    rc = ToolFail(tool.name, "out of memory");
  }
  if (tool.singleThreaded)
    OleUninitialize();
  else
    CoUninitialize();
  fflush(stdout);
  return rc;
}
