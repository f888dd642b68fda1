// The tool's sink: one input pin that writes what it receives to the output file and
// reports EC_COMPLETE at the end of the stream. It declares itself a renderer, so the
// graph waits for it.
#pragma once
#include <windows.h>
#include <strmif.h>
#include "tools/render/OnePinFilter.h"
#include "tools/render/SinkState.h"

class WavWriterPin;

class WavWriterFilter : public OnePinFilter<WavWriterPin> {
public:
  // sink must outlive the filter.
  WavWriterFilter(SinkState* sink, HRESULT* phr);
};

// Creates the filter with one reference for the caller.
HRESULT CreateWavWriterFilter(SinkState* sink, IBaseFilter** out);
