// The editor tool's renderer: takes the effect's output and holds each media sample
// until its start time on the graph's reference clock, so the stream runs at real-time
// pace without an audio device; reports EC_COMPLETE once the last sample's time has
// passed. Unlike the system's renderers it does not wait for a first sample before it
// counts as paused, so a source that starts pushing when the graph runs works with it.
#pragma once
#include <windows.h>
#include <strmif.h>
#include "tools/render/OnePinFilter.h"

class ClockedRendererPin;

class ClockedRenderer : public OnePinFilter<ClockedRendererPin> {
public:
  explicit ClockedRenderer(HRESULT* phr);

  // Stream time of every sample rendered so far, in seconds: the audio that was played.
  double PlayedSeconds() const;
};

// Creates the filter with one reference for the caller.
HRESULT CreateClockedRenderer(IBaseFilter** out);
