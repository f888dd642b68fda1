/*
 * Turns the command line into an EditorOptions, reading it once from left to right. The first bad
 * argument stops the parse with a message in error, and values stored before it stay in out.
 */
#include "tools/editor/EditorOptions.h"
#include <cwchar>
#include "tools/render/TextUtil.h"

namespace {

// 86400 seconds, the limit that the usage text and the error message also state.
const double kMaxSeconds = 24.0 * 3600.0;

const char kUsage[] =
    "usage: wahwah-editor [--seconds N] [INPUT.wav]\n"
    "\n"
    "Opens the kv:Wahwah editor in the system's property frame, the way a host does,\n"
    "while INPUT.wav (default: the synthesized demo riff) plays through the effect in\n"
    "a loop at real-time pace, so the meters, the sweep and the clip lights move.\n"
    "Closing the frame ends the program.\n"
    "\n"
    "  --seconds N   close the editor after N seconds (0 < N <= 86400)\n"
    "  --help        this text\n";

bool ParseSeconds(const wchar_t* text, double* out) {
  wchar_t* end = nullptr;
  const double v = std::wcstod(text, &end);
  // The whole text must be a number, so 1.5x fails; the negated range test also rejects NaN, for
  // which every comparison is false.
  if (end == text || *end != L'\0' || !(v > 0.0 && v <= kMaxSeconds)) return false;
  *out = v;
  return true;
}

}  // namespace

const char* EditorUsageText() { return kUsage; }

bool ParseEditorOptions(int argc, wchar_t** argv, EditorOptions* out, std::string* error) {
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (!optionsDone && arg == L"--") {
      optionsDone = true;
    } else if (!optionsDone && (arg == L"--help" || arg == L"-h")) {
      out->help = true;
      // Help ends the parse at once, so later arguments go unchecked, but an earlier mistake is
      // still reported.
      return true;
    } else if (!optionsDone && arg == L"--seconds") {
      if (i + 1 >= argc || !ParseSeconds(argv[i + 1], &out->seconds)) {
        *error = "--seconds needs a number of seconds above 0 and at most 86400";
        return false;
      }
      // Steps over the value just read, so it is not taken for the input file.
      ++i;
    } else if (!optionsDone && arg.size() > 1 && arg[0] == L'-') {
      *error = "unknown option " + Utf8(arg) + " (see --help)";
      return false;
    } else if (out->input.empty()) {
      // A lone dash lands here too, as does a name with a leading dash after a double dash.
      out->input = arg;
    } else {
      *error = "only one input file, please: " + Utf8(arg) + " is one too many";
      return false;
    }
  }
  return true;
}
