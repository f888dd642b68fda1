// The report printed at the end of a render.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include "IQvPlugInProp.h"
#include <vector>
#include "tools/render/AudioFormat.h"
#include "tools/render/RenderOptions.h"

struct RenderSummary {
  std::string input, output, effectOrigin;
  AudioFormat format;
  uint32_t framesPerSample = 0;
  bool systemSource = false;
  bool bypass = false;
  uint64_t frames = 0;
  double wallSeconds = 0.0;  // from the graph's Run to the end of the stream
  double peak[2] = {0.0, 0.0};
  uint64_t clips[2] = {0, 0};
  ParamBlock params = {};
  std::vector<AutomationRequest> automations;
};

void PrintSummary(const RenderSummary& summary, FILE* out);
