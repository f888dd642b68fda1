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
  // data: frames × block align bytes in format; it must outlive the filter. spendable:
  // null, or data itself when the caller lets the filters overwrite it (see below).
  WavSourceFilter(const AudioFormat& format, const unsigned char* data, unsigned char* spendable,
                  uint64_t frames, uint32_t framesPerSample, HRESULT* phr);
};

// Creates the filter with one reference for the caller. Each media sample is a copy of
// its part of data, so the data can be played again.
HRESULT CreateWavSourceFilter(const AudioFormat& format, const unsigned char* data, uint64_t frames,
                              uint32_t framesPerSample, IBaseFilter** out);
// The same for data played once: the media samples are the data itself (when the
// source's own allocator serves the stream), saving a copy per sample; a filter that
// works in place overwrites the data.
HRESULT CreateSpendingWavSourceFilter(const AudioFormat& format, unsigned char* data,
                                      uint64_t frames, uint32_t framesPerSample, IBaseFilter** out);
