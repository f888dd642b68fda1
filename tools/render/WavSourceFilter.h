// The tool's source filter: one output pin that pushes the prepared samples as media
// samples of a fixed number of frames from its own streaming thread.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <cstdint>
#include "tools/render/AudioFormat.h"
#include "tools/render/OnePinFilter.h"

class WavSourcePin;

class WavSourceFilter : public OnePinFilter<WavSourcePin> {
public:
  // data: frames × block align bytes in format; it must outlive the filter.
  WavSourceFilter(const AudioFormat& format, const unsigned char* data, uint64_t frames,
                  uint32_t framesPerSample, HRESULT* phr);
};

// Creates the filter with one reference for the caller.
HRESULT CreateWavSourceFilter(const AudioFormat& format, const unsigned char* data, uint64_t frames,
                              uint32_t framesPerSample, IBaseFilter** out);
