// The command line of wahwah-render, parsed and checked before any work starts.
#pragma once
#include <windows.h>
#include <medparam.h>
#include <cstdint>
#include <string>
#include <vector>
#include "tools/render/AudioFormat.h"

struct ParamAssignment {
  int index;         // parameter index
  int value;         // engine value as given (the effect clamps a bare number)
  std::string text;  // as typed, for messages
};

struct AutomationRequest {
  int index;
  MP_ENVELOPE_SEGMENT segment;  // values normalized, times in reference units
  const char* curveName;        // "linear", ...
};

struct RenderOptions {
  std::wstring input, output;
  std::vector<ParamAssignment> sets;
  std::vector<AutomationRequest> automations;
  std::wstring preset;
  std::wstring settingsIn, settingsOut;
  bool hasFormat = false;
  SampleFormat format = SampleFormat::Float32;
  uint32_t frames = 1024;
  bool hasFrames = false;
  bool bypass = false;
  bool quiet = false;
  bool systemSource = false;
  bool help = false;
  bool version = false;
};

enum : uint32_t { kMaxFramesPerSample = 1048576 };

// False with a message naming the faulty argument.
bool ParseOptions(int argc, wchar_t** argv, RenderOptions* out, std::string* error);
const char* UsageText();
