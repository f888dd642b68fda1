// The tool's sink: one input pin that writes what it receives to the output file and
// reports EC_COMPLETE at the end of the stream. It declares itself a renderer, so the
// graph waits for it.
#pragma once
#include <windows.h>
#include <strmif.h>
#include "kit/BaseFilter.h"
#include "tools/render/SinkState.h"

class WavWriterPin;

class WavWriterFilter : public CBaseFilter {
public:
  // sink must outlive the filter.
  WavWriterFilter(SinkState* sink, HRESULT* phr);
  ~WavWriterFilter() override;

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int index) override;

private:
  CCritSec m_filterLock;
  WavWriterPin* m_pin = nullptr;
};

// Creates the filter with one reference for the caller.
HRESULT CreateWavWriterFilter(SinkState* sink, IBaseFilter** out);
