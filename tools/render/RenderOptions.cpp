/*
 * Turns the command line into a RenderOptions, or into a message naming the argument at fault.
 * ParseOptions walks the arguments once, handles flags itself, and passes options with a value to
 * ApplyValued, which picks the parser for that option. Parsers for --set and --automate append to
 * lists, so their order is kept, while a repeated single option overwrites the earlier one. Checks
 * that involve several options wait until the walk is over, so the order of arguments does not
 * matter to them. After a failure the RenderOptions may be partly filled and is not to be used.
 */
#include "tools/render/RenderOptions.h"
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "StreamUnits.h"
#include "tools/render/ParamNames.h"
#include "tools/render/ParamUnits.h"
#include "tools/render/TextUtil.h"

namespace {

// The names and numbers here are typed by hand. A change to kCurves, to the list in IsValued, to
// the default of 1024 frames or to kMaxFramesPerSample has to be repeated in this text.
const char kUsage[] =
    "usage: wahwah-render [options] INPUT.wav OUTPUT.wav\n"
    "Runs INPUT.wav through kv:Wahwah in a DirectShow filter graph and writes OUTPUT.wav.\n"
    "'-' reads standard input or writes standard output (WAVE; the summary then goes to\n"
    "standard error): sox in.flac -t wav - | wahwah-render - - | sox -t wav - out.flac\n"
    "\n"
    "  --set NAME=VALUE     set a parameter: a value with its unit (LowGain=-3.5dB,\n"
    "                       HighFreq=2.5kHz, LowQ=7.4Q, Attack=20ms, Tempo=100bpm, Mix=60%),\n"
    "                       Mode by name (Manual, \"Auto Wah\", Triggered), or a bare whole\n"
    "                       number in the engine's units (Hz, Q x 10, tenths of a dB, BPM,\n"
    "                       ms, percent). Names: Mode Wah LowFreq LowQ LowGain HighFreq\n"
    "                       HighQ HighGain Tempo Attack Release Threshold Output Mix\n"
    "  --preset NAME        apply a built-in preset or one from the preset file\n"
    "                       (kvWahwahDX.ini: where the registry says, else beside the DLL)\n"
    "  --automate NAME:CURVE:T0:V0:T1:V1\n"
    "                       an automation segment from T0 to T1 seconds, values V0 to V1\n"
    "                       with their units as for --set, or bare from 0 to 1 (normalized);\n"
    "                       CURVE is jump, linear, square, invsquare or sine. Wah moves the\n"
    "                       filter in Manual mode only: add --set Mode=Manual\n"
    "  --format FORMAT      pcm16, float32 or float64: the samples fed to the effect and\n"
    "                       written (default: the input's format)\n"
    "  --frames N           frames per media sample, 1..1048576 (default 1024)\n"
    "  --bypass             run with the effect bypassed\n"
    "  --settings FILE      load a 76-byte settings record before the run\n"
    "  --save-settings FILE save the settings the run starts with\n"
    "  --source system      read with the system's File Source and WAVE Parser (16-bit only)\n"
    "  --quiet              no progress display and no summary\n"
    "  -h, --help           this text\n"
    "  --version            the tool's version\n"
    "\n"
    "Settings apply in this order: --settings, --preset, each --set, --automate, --bypass.\n"
    "Exit status: 0 on success, 1 on a failed render, 2 on a bad command line.\n";

struct Curve {
  const char* name;
  MP_CURVE_TYPE type;
};
// Each name is a string literal, so AutomationRequest can keep the bare pointer for the summary.
// The error message in ParseAutomate lists the names again and must follow changes made here.
const Curve kCurves[] = {
    {"jump", MP_CURVE_JUMP},           {"linear", MP_CURVE_LINEAR}, {"square", MP_CURVE_SQUARE},
    {"invsquare", MP_CURVE_INVSQUARE}, {"sine", MP_CURVE_SINE},
};

// Longest automation time accepted, in seconds: far beyond any file, and its
// reference time (× 10^7) stays well inside 64 bits.
const double kMaxSeconds = 1e7;

// Takes a whole decimal number and nothing after it. A value outside lo..hi is moved to the nearer
// bound, not refused; only one beyond 64 bits fails. A caller that must refuse has to pass wide
// bounds and test the range itself, as ParseFrames does.
bool ParseInt(const std::string& text, long long lo, long long hi, long long* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  // Text with no digits leaves end at its start, so "abc" fails the same test as "12x".
  if (errno == ERANGE || *end != '\0') return false;
  *out = v < lo ? lo : v > hi ? hi : v;
  return true;
}

// As strict about trailing text as ParseInt. strtod also accepts "inf" and "nan", so isfinite is
// needed to keep them out of the range checks that follow.
bool ParseDouble(const std::string& text, double* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (errno == ERANGE || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Returns at least one part and keeps empty ones: "a::b" gives "a", "" and "b". An empty field in
// --automate thus still counts towards the six, and the parser of that field gets to judge it.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == sep)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

// Shared by --set and --automate; option goes in front of the message so the user sees which of
// them was wrong.
bool ParamIndex(const std::string& name, const std::string& option, int* index,
                std::string* error) {
  *index = FindParam(name);
  if (*index >= 0) return true;
  *error = option + ": unknown parameter '" + name + "'; the parameters are " + ParamLabelList();
  return false;
}

bool ParseSet(const std::string& arg, RenderOptions* out, std::string* error) {
  // The first '=' divides name from value; a later one would belong to the value.
  const size_t eq = arg.find('=');
  if (eq == std::string::npos) {
    *error = "--set " + arg + ": expected NAME=VALUE";
    return false;
  }
  ParamAssignment a;
  a.text = arg;
  if (!ParamIndex(arg.substr(0, eq), "--set", &a.index, error)) return false;
  const std::string value = arg.substr(eq + 1);
  int engine = 0;
  std::string why;
  // A value with a unit arrives already in engine units. By the usage text these are tenths for
  // gain and Q, so LowGain=-3.5dB corresponds to a bare LowGain=-35.
  switch (ParseUnitValue(a.index, value, &engine, &why)) {
    case UnitValue::kOk: a.value = engine; break;
    case UnitValue::kBad: *error = "--set " + arg + ": " + why; return false;
    case UnitValue::kBare: {
      long long v = 0;
      // A huge bare number is moved to the int range here, so the cast below loses nothing. The
      // narrower range of the parameter is left to the effect.
      if (!ParseInt(value, INT_MIN, INT_MAX, &v)) {
        *error = "--set " + arg + ": '" + value + "' is not a whole number; " + UnitAdvice(a.index);
        return false;
      }
      a.value = static_cast<int>(v);
      break;
    }
  }
  out->sets.push_back(a);
  return true;
}

bool ParseSeconds(const std::string& text, const std::string& arg, const char* field, double* out,
                  std::string* error) {
  // On failure *out may already hold the number that was out of range, so callers must go by the
  // result.
  if (ParseDouble(text, out) && *out >= 0.0 && *out <= kMaxSeconds) return true;
  *error = "--automate " + arg + ": " + field + " '" + text + "' must be a time in seconds, 0 to " +
           std::to_string(static_cast<long long>(kMaxSeconds));
  return false;
}

// A normalized value (a bare number from 0 to 1) or one with its unit.
bool ParseAutomateValue(const std::string& text, const std::string& arg, const char* field,
                        int index, float* out, std::string* error) {
  int engine = 0;
  std::string why;
  // A bare number means something else here than in --set: it is normalized, so half way is 0.5,
  // not an engine value. Values with a unit are converted to the same 0 to 1 scale.
  switch (ParseUnitValue(index, text, &engine, &why)) {
    case UnitValue::kOk: *out = ToNormalized(index, engine); return true;
    case UnitValue::kBad: *error = "--automate " + arg + ": " + field + " " + why; return false;
    case UnitValue::kBare: break;
  }
  double v = 0.0;
  if (ParseDouble(text, &v) && v >= 0.0 && v <= 1.0) {
    *out = static_cast<float>(v);
    return true;
  }
  *error = "--automate " + arg + ": " + field + " '" + text +
           "' must be a normalized value from 0 to 1 or a value with its unit (" +
           FormatUnitValue(index, kParams[index].initialValue) + ")";
  return false;
}

bool ParseAutomate(const std::string& arg, RenderOptions* out, std::string* error) {
  const std::vector<std::string> f = Split(arg, ':');
  // The count is tested before any field is indexed; below this point f[0] to f[5] exist.
  if (f.size() != 6) {
    *error = "--automate " + arg + ": expected NAME:CURVE:T0:V0:T1:V1 (6 fields, got " +
             std::to_string(f.size()) + ")";
    return false;
  }
  AutomationRequest r = {};
  if (!ParamIndex(f[0], "--automate", &r.index, error)) return false;
  const Curve* curve = nullptr;
  // Case is ignored. The names differ from each other, so at most one entry matches.
  for (const Curve& c : kCurves)
    if (_stricmp(f[1].c_str(), c.name) == 0) curve = &c;
  if (!curve) {
    *error = "--automate " + arg + ": unknown curve '" + f[1] +
             "'; use jump, linear, square, invsquare or sine";
    return false;
  }
  double t0 = 0.0, t1 = 0.0;
  MP_ENVELOPE_SEGMENT& s = r.segment;
  // Fields are read in the order typed, so the message is about the first bad one. The parameter
  // index must be known by now, because it decides which units V0 and V1 may have.
  if (!ParseSeconds(f[2], arg, "T0", &t0, error) ||
      !ParseAutomateValue(f[3], arg, "V0", r.index, &s.valStart, error) ||
      !ParseSeconds(f[4], arg, "T1", &t1, error) ||
      !ParseAutomateValue(f[5], arg, "V1", r.index, &s.valEnd, error))
    return false;
  // A segment of no length has no defined value except as a jump.
  if (t1 < t0 || (t1 == t0 && curve->type != MP_CURVE_JUMP)) {
    *error = "--automate " + arg + ": T1 must be later than T0";
    return false;
  }
  // Seconds become whole reference units, rounded to the nearest: 0.5 s gives 5000000.
  s.rtStart = std::llround(t0 * kUnitsPerSecond);
  s.rtEnd = std::llround(t1 * kUnitsPerSecond);
  s.iCurve = curve->type;
  r.curveName = curve->name;
  s.flags = 0;  // a plain segment: it starts from its own start value
  out->automations.push_back(r);
  return true;
}

bool ParseFrames(const std::string& text, RenderOptions* out, std::string* error) {
  long long v = 0;
  // The full 64-bit bounds switch off ParseInt's clamping, so 0 or 2000000 is refused instead of
  // silently becoming 1 or 1048576.
  if (!ParseInt(text, LLONG_MIN, LLONG_MAX, &v) || v < 1 || v > kMaxFramesPerSample) {
    *error = "--frames " + text + ": expected a whole number from 1 to " +
             std::to_string(kMaxFramesPerSample);
    return false;
  }
  out->frames = static_cast<uint32_t>(v);
  // Tells a typed --frames 1024 from the default of the same size; PrepareInput warns only about
  // the typed one.
  out->hasFrames = true;
  return true;
}

// One option that takes a value; `value` is the text after '=' or the next argument.
bool ApplyValued(const std::string& name, const std::wstring& wvalue, RenderOptions* out,
                 std::string* error) {
  // Numbers, names and messages use the UTF-8 copy, while preset and file names are stored from
  // the wide original.
  const std::string value = Utf8(wvalue);
  if (name == "--set") return ParseSet(value, out, error);
  if (name == "--automate") return ParseAutomate(value, out, error);
  if (name == "--frames") return ParseFrames(value, out, error);
  if (name == "--preset") {
    out->preset = wvalue;
    // Refused because an empty string in RenderOptions means that the option was not given:
    // ApplySettings would skip the preset without a word. The two settings files below follow the
    // same rule.
    if (!wvalue.empty()) return true;
    *error = "--preset: the preset name is empty";
    return false;
  }
  if (name == "--settings" || name == "--save-settings") {
    (name == "--settings" ? out->settingsIn : out->settingsOut) = wvalue;
    if (!wvalue.empty()) return true;
    *error = name + ": the file name is empty";
    return false;
  }
  if (name == "--format") {
    out->hasFormat = ParseSampleFormat(value.c_str(), &out->format);
    if (out->hasFormat) return true;
    *error = "--format " + value + ": use pcm16, float32 or float64";
    return false;
  }
  if (name == "--source") {
    // "own" sets the flag back to false, so the last --source on the line decides.
    if (_stricmp(value.c_str(), "system") == 0 || _stricmp(value.c_str(), "own") == 0) {
      out->systemSource = _stricmp(value.c_str(), "system") == 0;
      return true;
    }
    *error = "--source " + value + ": the only choices are system and own";
    return false;
  }
  *error = "unknown option " + name + " (see --help)";
  return false;
}

// Lists the options that ApplyValued handles. A new one has to go into both, otherwise it is
// reported as unknown.
bool IsValued(const std::string& name) {
  static const char* const kValued[] = {"--set",      "--automate",      "--frames", "--preset",
                                        "--settings", "--save-settings", "--format", "--source"};
  for (const char* v : kValued)
    if (name == v) return true;
  return false;
}

}  // namespace

const char* UsageText() { return kUsage; }

bool ParseOptions(int argc, wchar_t** argv, RenderOptions* out, std::string* error) {
  // File names may stand before, between or after options; their number is checked at the end.
  std::vector<std::wstring> positional;
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    // "-" alone is a file name: standard input or output.
    if (optionsDone || arg.size() < 2 || arg[0] != L'-') {
      positional.push_back(arg);
      continue;
    }
    if (arg == L"--") {
      optionsDone = true;
      continue;
    }
    // Returns at once with no file names set, so help works without them. Arguments before it have
    // been checked already, and an error there wins.
    if (arg == L"-h" || arg == L"--help") {
      out->help = true;
      return true;
    }
    if (arg == L"--version") {
      out->version = true;
      return true;
    }
    // Apart from -h there are no short options, so what is left with a single dash is an error,
    // not a file name. A file whose name starts with a dash has to follow "--".
    if (arg[1] != L'-') {
      *error = "unknown option " + Utf8(arg) + " (see --help)";
      return false;
    }
    // Without '=' find returns npos and substr then takes the whole argument. In --set=Mode=Manual
    // the first '=' ends the name, leaving "Mode=Manual" as the value.
    const size_t eq = arg.find(L'=');
    const std::string name = Utf8(arg.substr(0, eq));
    if (name == "--bypass" || name == "--quiet") {
      if (eq != std::wstring::npos) {
        *error = name + " takes no value";
        return false;
      }
      (name == "--bypass" ? out->bypass : out->quiet) = true;
      continue;
    }
    if (!IsValued(name)) {
      *error = "unknown option " + name + " (see --help)";
      return false;
    }
    std::wstring value;
    if (eq != std::wstring::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
      // The next argument is taken whatever it looks like, even with a leading dash, and ++i keeps
      // the loop from reading it again as an option.
      value = argv[++i];
    } else {
      *error = name + " needs a value (see --help)";
      return false;
    }
    if (!ApplyValued(name, value, out, error)) return false;
  }
  if (positional.size() != 2) {
    *error = positional.size() < 2 ? "expected INPUT.wav and OUTPUT.wav (see --help)"
                                   : "too many file names: expected INPUT.wav OUTPUT.wav";
    return false;
  }
  out->input = positional[0];
  out->output = positional[1];
  // Tested after the loop, since --source may follow the file names. The system's filter opens the
  // file by name, so there is nothing to hand it for "-".
  if (out->systemSource && out->input == L"-") {
    *error = "--source system reads a file by its name; it cannot read standard input";
    return false;
  }
  if (out->systemSource && out->hasFormat && out->format != SampleFormat::Pcm16) {
    *error = "--source system reads 16-bit files only; it cannot be combined with --format " +
             std::string(SampleFormatName(out->format));
    return false;
  }
  return true;
}
