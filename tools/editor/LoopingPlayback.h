// Plays a stream through the effect, again and again, at real-time pace: the render
// tool's WAV source -> kv:Wahwah -> ClockedRenderer, in the system's Filter Graph
// Manager with the system clock as reference clock (there is no audio device, so no
// renderer brings a clock of its own). The graph's events arrive as a window message
// on the thread that owns the window; HandleEvents restarts the stream at its end.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <control.h>
#include <wrl/client.h>
#include <cstdint>
#include <string>
#include "tools/render/AudioFormat.h"

class ClockedRenderer;

class LoopingPlayback {
public:
  LoopingPlayback() = default;
  ~LoopingPlayback();  // stops the graph and releases every filter
  LoopingPlayback(const LoopingPlayback&) = delete;
  LoopingPlayback& operator=(const LoopingPlayback&) = delete;

  // data: frames × block align bytes in format; it must outlive this object.
  // The graph posts eventMessage to window when it has events for HandleEvents.
  bool Build(IBaseFilter* effect, const AudioFormat& format, const unsigned char* data,
             uint64_t frames, HWND window, UINT eventMessage, std::string* error);
  bool Start(std::string* error);
  // Takes every pending event; false with the message when the stream stopped on an error.
  bool HandleEvents(std::string* error);
  void Stop();

  // How much audio went through, and how many times the stream was started.
  double PlayedSeconds() const;
  int Passes() const { return m_passes; }

private:
  bool Add(IBaseFilter* filter, const wchar_t* name, std::string* error);

  Microsoft::WRL::ComPtr<IGraphBuilder> m_graph;
  Microsoft::WRL::ComPtr<IMediaControl> m_control;
  Microsoft::WRL::ComPtr<IMediaEventEx> m_events;
  Microsoft::WRL::ComPtr<IBaseFilter> m_renderer;
  int m_passes = 0;
};
