// The start and end the console tools share: the command line read as UTF-16 and handed
// to the tool's parser, --help, the console's Ctrl+C handler, COM for the main thread,
// and running out of memory reported as an error rather than an abort.
#pragma once
#include <windows.h>
#include <functional>
#include <string>

enum { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// The version the tools print, the same as the DLL's version resource.
const char kToolVersion[] = "1.0.0";

struct ConsoleTool {
  const char* name;                   // leads every message: "NAME: error: ..."
  const char* usage;                  // printed on stdout for --help
  PHANDLER_ROUTINE onConsoleControl;  // installed once the options are read
  bool singleThreaded;                // OleInitialize (property frames need it), else a
                                      // multithreaded apartment
};

// "NAME: error: TEXT" on stderr; returns kExitFailed.
int ToolFail(const char* name, const std::string& text);
// "NAME: warning: TEXT" on stderr.
void ToolWarn(const char* name, const std::string& text);

// parse fills the options from the arguments and says whether --help was asked (false with
// the reason in *error: exit kExitUsage, after the usage text's first line); run does the work with COM started and returns the
// exit code.
int RunConsoleTool(
    const ConsoleTool& tool,
    const std::function<bool(int argc, wchar_t** argv, bool* help, std::string* error)>& parse,
    const std::function<int()>& run);

// The same for a tool whose options carry a `help` flag.
template <typename Options>
int RunConsoleTool(const ConsoleTool& tool,
                   bool (*parse)(int argc, wchar_t** argv, Options* options, std::string* error),
                   int (*run)(const Options& options)) {
  Options options;
  return RunConsoleTool(
      tool,
      [&](int argc, wchar_t** argv, bool* help, std::string* error) {
        const bool parsed = parse(argc, argv, &options, error);
        *help = options.help;
        return parsed;
      },
      [&] { return run(options); });
}
