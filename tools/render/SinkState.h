// What the writer filter hands back to the tool: shared between the streaming
// thread (writes) and the main thread (reads), which owns it and outlives the graph.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <string>
#include "tools/render/OutputMeter.h"
#include "tools/render/WavWriter.h"

struct SinkState {
  SinkState(WavWriter* w, const AudioFormat& f) : file(w), meter(f), format(f) {}
  WavWriter* file;
  OutputMeter meter;
  AudioFormat format;               // the only format the writer accepts
  std::atomic<uint64_t> frames{0};  // frames written so far
  std::atomic<bool> ended{false};   // end of stream reached
  LARGE_INTEGER endTime = {};       // performance counter at the end of stream
  // Set by the streaming thread before it reports EC_ERRORABORT; read after the event.
  std::string error;
};
