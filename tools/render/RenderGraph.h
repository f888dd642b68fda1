// The filter graph of one render in the system's Filter Graph Manager:
// source -> kv:Wahwah -> writer, run with no reference clock.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <control.h>
#include <wrl/client.h>
#include <string>
#include "tools/render/ProgressDisplay.h"
#include "tools/render/SinkState.h"

class RenderGraph {
public:
  ~RenderGraph();
  bool Create(std::string* error);
  // The tool's own source filter, or the system's File Source + WAVE Parser.
  bool AddSource(IBaseFilter* source, std::string* error);
  bool AddSystemSource(const std::wstring& path, std::string* error);
  // Adds and connects the effect and the writer after the source.
  bool Connect(IBaseFilter* effect, IBaseFilter* writer, std::string* error);
  // Runs to EC_COMPLETE; wallSeconds from Run to the writer's end of stream.
  bool Run(SinkState* sink, ProgressDisplay* progress, double* wallSeconds, std::string* error);
  void Stop();

private:
  bool Add(IBaseFilter* filter, const wchar_t* name, std::string* error);
  bool WaitForCompletion(SinkState* sink, ProgressDisplay* progress, std::string* error);

  Microsoft::WRL::ComPtr<IGraphBuilder> m_graph;
  Microsoft::WRL::ComPtr<IMediaControl> m_control;
  Microsoft::WRL::ComPtr<IMediaEvent> m_events;
  Microsoft::WRL::ComPtr<IPin> m_sourceOut;  // the pin the effect connects to
};

// Set by the console's Ctrl+C handler; the wait loop stops the render.
extern volatile LONG g_renderInterrupted;
