// The tool's source filter: one output pin that pushes the prepared samples as media
// samples of a fixed number of frames from its own streaming thread.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <cstdint>
#include "kit/BaseFilter.h"
#include "tools/render/AudioFormat.h"

class WavSourcePin;

class WavSourceFilter : public CBaseFilter {
public:
  // data: frames × block align bytes in format; it must outlive the filter.
  WavSourceFilter(const AudioFormat& format, const unsigned char* data, uint64_t frames,
                  uint32_t framesPerSample, HRESULT* phr);
  ~WavSourceFilter() override;

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int index) override;

private:
  CCritSec m_filterLock;
  WavSourcePin* m_pin = nullptr;
};

// Creates the filter with one reference for the caller.
HRESULT CreateWavSourceFilter(const AudioFormat& format, const unsigned char* data, uint64_t frames,
                              uint32_t framesPerSample, IBaseFilter** out);
