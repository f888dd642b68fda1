/*
 * Builds a DirectShow graph step by step and waits for it to finish. The order of calls is Create,
 * one of the two source methods, Connect, Run and Stop; m_sourceOut carries the source's output
 * pin from whichever source was added to Connect. While the filters stream, Run's wait loop
 * watches the graph's events, the interrupt flag and the writer's frame counter in SinkState.
 * Methods that can fail return false with a message in *error.
 */
#include "tools/render/RenderGraph.h"
#include <uuids.h>
#include <evcode.h>
#include <vfwmsgs.h>
#include "tools/render/GraphPins.h"
#include "tools/render/TextUtil.h"

using Microsoft::WRL::ComPtr;

// The console handler sets this from another thread; WaitForCompletion polls it.
volatile LONG g_renderInterrupted = 0;

namespace {

// How long the stream may stand still before the render is given up.
const DWORD kStallMilliseconds = 60000;
// Timeout of each GetEvent call, and so also the pace of the progress display and roughly the
// longest wait before an interrupt is noticed.
const long kPollMilliseconds = 100;

// The system's WAVE Parser, {D51BD5A1-7548-11CF-A520-0080C77EF58A}.
const GUID kClsidWaveParser = {
    0xD51BD5A1, 0x7548, 0x11CF, {0xA5, 0x20, 0x00, 0x80, 0xC7, 0x7E, 0xF5, 0x8A}};

// Pass null for a direction that is not needed or whose pin does not exist yet, as with the
// parser's output before it is connected.
bool Pins(IBaseFilter* filter, const char* name, ComPtr<IPin>* in, ComPtr<IPin>* out,
          std::string* error) {
  if (in) *in = FirstPin(filter, PINDIR_INPUT);
  if (out) *out = FirstPin(filter, PINDIR_OUTPUT);
  if ((!in || *in) && (!out || *out)) return true;
  *error = std::string("the ") + name + " has no " + (in && !*in ? "input" : "output") + " pin";
  return false;
}

// An empty result means that the event does not end the render. For the error events the first
// parameter is an HRESULT.
std::string EventText(long code, LONG_PTR param) {
  switch (code) {
    case EC_USERABORT: return "the render was aborted";
    case EC_ERRORABORT:
    case EC_ERRORABORTEX:
      return "the graph stopped on an error: " + HResultText(static_cast<HRESULT>(param));
    case EC_STREAM_ERROR_STOPPED:
      return "a stream stopped on an error: " + HResultText(static_cast<HRESULT>(param));
    default: return std::string();
  }
}

}  // namespace

// Covers the paths that leave before Stop is called, so the filters are stopped before the graph's
// pointers are released.
RenderGraph::~RenderGraph() { Stop(); }

bool RenderGraph::Create(std::string* error) {
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(m_graph.GetAddressOf()));
  if (Failed(hr, "cannot create the system's Filter Graph Manager", error)) return false;
  // The second query runs only if the first succeeded, so one check below reports a failure of
  // either.
  hr = m_graph->QueryInterface(IID_IMediaControl,
                               reinterpret_cast<void**>(m_control.GetAddressOf()));
  if (SUCCEEDED(hr))
    hr =
        m_graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(m_events.GetAddressOf()));
  if (Failed(hr, "the Filter Graph Manager lacks IMediaControl or IMediaEvent", error))
    return false;
  // No reference clock: every filter runs as fast as it can.
  ComPtr<IMediaFilter> media;
  hr = m_graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(media.GetAddressOf()));
  if (SUCCEEDED(hr)) hr = media->SetSyncSource(nullptr);
  return !Failed(hr, "cannot remove the graph's reference clock", error);
}

bool RenderGraph::Add(IBaseFilter* filter, const wchar_t* name, std::string* error) {
  return !Failed(m_graph->AddFilter(filter, name), "cannot add the " + Utf8(name) + " to the graph",
                 error);
}

bool RenderGraph::AddSource(IBaseFilter* source, std::string* error) {
  return Add(source, L"WAV source", error) &&
         Pins(source, "WAV source", nullptr, &m_sourceOut, error);
}

// The steps cannot be reordered freely: the file is loaded before the reader's output pin is
// looked up, and the parser's output pin is looked up after the two are connected.
bool RenderGraph::AddSystemSource(const std::wstring& path, std::string* error) {
  ComPtr<IBaseFilter> reader, parser;
  HRESULT hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(reader.GetAddressOf()));
  if (Failed(hr, "cannot create the system's File Source", error)) return false;
  hr = CoCreateInstance(kClsidWaveParser, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                        reinterpret_cast<void**>(parser.GetAddressOf()));
  if (Failed(hr, "cannot create the system's WAVE Parser", error)) return false;
  ComPtr<IFileSourceFilter> file;
  hr = reader->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(file.GetAddressOf()));
  if (SUCCEEDED(hr)) hr = file->Load(path.c_str(), nullptr);
  if (Failed(hr, "the system's File Source cannot open " + Utf8(path), error)) return false;
  ComPtr<IPin> readerOut, parserIn;
  if (!Add(reader.Get(), L"File Source", error) || !Add(parser.Get(), L"WAVE Parser", error) ||
      !Pins(reader.Get(), "File Source", nullptr, &readerOut, error) ||
      !Pins(parser.Get(), "WAVE Parser", &parserIn, nullptr, error))
    return false;
  hr = m_graph->ConnectDirect(readerOut.Get(), parserIn.Get(), nullptr);
  if (Failed(hr, "the system's WAVE Parser cannot read " + Utf8(path), error)) return false;
  // The parser makes its output pin once it has read the file's header.
  return Pins(parser.Get(), "WAVE Parser", nullptr, &m_sourceOut, error);
}

// Needs m_sourceOut, so a source must have been added first.
bool RenderGraph::Connect(IBaseFilter* effect, IBaseFilter* writer, std::string* error) {
  ComPtr<IPin> effectIn, effectOut, writerIn;
  if (!Add(effect, L"kv:Wahwah", error) || !Add(writer, L"WAV writer", error) ||
      !Pins(effect, "kv:Wahwah filter", &effectIn, &effectOut, error) ||
      !Pins(writer, "WAV writer", &writerIn, nullptr, error))
    return false;
  // ConnectDirect puts no converter in between: the effect takes the source's format as it is, or
  // the connection fails here with a message that lists the accepted formats.
  HRESULT hr = m_graph->ConnectDirect(m_sourceOut.Get(), effectIn.Get(), nullptr);
  if (Failed(hr, std::string("the effect refused the stream (") + kAcceptedFormats + ")", error))
    return false;
  hr = m_graph->ConnectDirect(effectOut.Get(), writerIn.Get(), nullptr);
  return !Failed(hr, "cannot connect the effect to the WAV writer", error);
}

bool RenderGraph::Run(SinkState* sink, ProgressDisplay* progress, double* wallSeconds,
                      std::string* error) {
  // The clock starts before the graph does and ends at the time stored in the sink, so the up to
  // 100 ms that the wait loop may take to notice completion are not counted. endTime is read only
  // after a successful wait, which requires sink->ended to be set.
  LARGE_INTEGER start, frequency;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  HRESULT hr = m_control->Run();
  if (Failed(hr, "the graph does not run", error)) return false;
  if (!WaitForCompletion(sink, progress, error)) return false;
  *wallSeconds = static_cast<double>(sink->endTime.QuadPart - start.QuadPart) /
                 static_cast<double>(frequency.QuadPart);
  return true;
}

// Returns true only for a completed stream that the writer saw to its end without an error. An
// error recorded in the sink takes precedence over the graph's own event, since it says what went
// wrong in the writer.
bool RenderGraph::WaitForCompletion(SinkState* sink, ProgressDisplay* progress,
                                    std::string* error) {
  uint64_t lastFrames = 0;
  DWORD lastMove = GetTickCount();
  for (;;) {
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // Fails when no event arrives in time. The progress, interrupt and stall checks below run just
    // on such a quiet turn; after an event the loop goes straight back for the next one.
    HRESULT hr = m_events->GetEvent(&code, &p1, &p2, kPollMilliseconds);
    if (SUCCEEDED(hr)) {
      // Releases resources tied to the event, such as the string in EC_ERRORABORTEX's second
      // parameter. p1 can still be used afterwards because the cases below read it as a plain
      // HRESULT.
      m_events->FreeEventParams(code, p1, p2);
      if (code == EC_COMPLETE) {
        if (sink->ended.load() && sink->error.empty() && SUCCEEDED(static_cast<HRESULT>(p1)))
          return true;
        *error = !sink->error.empty() ? sink->error
                 : FAILED(static_cast<HRESULT>(p1))
                     ? "the stream ended on an error: " + HResultText(static_cast<HRESULT>(p1))
                     : "the graph reported completion before the end of the stream";
        return false;
      }
      const std::string text = EventText(code, p1);
      if (!text.empty()) {
        *error = sink->error.empty() ? text : sink->error;
        return false;
      }
      continue;
    }
    const uint64_t frames = sink->frames.load();
    progress->Update(frames);
    if (g_renderInterrupted) {
      *error = "interrupted";
      return false;
    }
    // Any change in the frame count restarts the stall timer. The unsigned subtraction stays right
    // when the tick counter wraps: from 0xFFFFFF00 to 0x00000100 it gives 512 ms.
    if (frames != lastFrames) {
      lastFrames = frames;
      lastMove = GetTickCount();
    } else if (GetTickCount() - lastMove > kStallMilliseconds) {
      *error = "the graph made no progress for 60 s; giving up";
      return false;
    }
  }
}

void RenderGraph::Stop() {
  // Also after a failed Run, which may leave some filters paused.
  if (m_control) m_control->Stop();
}
