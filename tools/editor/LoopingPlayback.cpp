/*
 * Builds a DirectShow graph of three filters, source to effect to renderer, and runs it over and
 * over. Build must succeed first, because Start and HandleEvents use m_control and m_events
 * without checking them. Start runs the graph and counts the pass; at the end of the stream the
 * graph posts the message given to Build, and the window's owner answers with HandleEvents, which
 * stops the graph and calls Start again. Stop and PlayedSeconds check their pointers, so they also
 * work before Build or after it failed halfway.
 */
#include "tools/editor/LoopingPlayback.h"
#include <uuids.h>
#include <evcode.h>
#include "tools/editor/ClockedRenderer.h"
#include "tools/render/GraphPins.h"
#include "tools/render/TextUtil.h"
#include "tools/render/WavSourceFilter.h"

using Microsoft::WRL::ComPtr;

namespace {

// About 23 ms at 44.1 kHz: the meters see a fresh block on every tick of the page.
const uint32_t kFramesPerSample = 1024;

template <class T>
HRESULT Create(REFCLSID clsid, REFIID iid, ComPtr<T>& out) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid,
                          reinterpret_cast<void**>(out.ReleaseAndGetAddressOf()));
}

}  // namespace

LoopingPlayback::~LoopingPlayback() {
  Stop();
  // A null window switches the notification off, so a window that is itself about to go gets no
  // more messages from this graph.
  if (m_events) m_events->SetNotifyWindow(0, 0, 0);
  // Removing the filters breaks the references the graph and the pins hold on each other.
  if (m_graph) {
    ComPtr<IEnumFilters> filters;
    if (SUCCEEDED(m_graph->EnumFilters(filters.GetAddressOf()))) {
      ComPtr<IBaseFilter> filter;
      while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        m_graph->RemoveFilter(filter.Get());
        // Removing a filter changes the list under the enumerator, and the following Next would
        // fail as out of sync. Reset takes up the changed list from its start, so the loop runs
        // until no filter is left.
        filters->Reset();
      }
    }
  }
}

bool LoopingPlayback::Add(IBaseFilter* filter, const wchar_t* name, std::string* error) {
  return !Failed(m_graph->AddFilter(filter, name), "cannot add the " + Utf8(name) + " to the graph",
                 error);
}

// The first step that fails returns false and leaves what was made so far in the members, for the
// destructor to take down.
bool LoopingPlayback::Build(IBaseFilter* effect, const AudioFormat& format,
                            const unsigned char* data, uint64_t frames, HWND window,
                            UINT eventMessage, std::string* error) {
  HRESULT hr = Create(CLSID_FilterGraph, IID_IGraphBuilder, m_graph);
  if (Failed(hr, "cannot create the system's Filter Graph Manager", error)) return false;
  hr = m_graph->QueryInterface(IID_IMediaControl,
                               reinterpret_cast<void**>(m_control.GetAddressOf()));
  if (SUCCEEDED(hr))
    hr = m_graph->QueryInterface(IID_IMediaEventEx,
                                 reinterpret_cast<void**>(m_events.GetAddressOf()));
  if (Failed(hr, "the Filter Graph Manager lacks IMediaControl or IMediaEventEx", error))
    return false;
  hr = m_events->SetNotifyWindow(reinterpret_cast<OAHWND>(window), eventMessage, 0);
  if (Failed(hr, "the Filter Graph Manager cannot report its events", error)) return false;

  ComPtr<IBaseFilter> source;
  hr = CreateWavSourceFilter(format, data, frames, kFramesPerSample, source.GetAddressOf());
  if (Failed(hr, "cannot create the WAV source filter", error)) return false;
  hr = CreateClockedRenderer(m_renderer.GetAddressOf());
  if (Failed(hr, "cannot create the renderer", error)) return false;
  if (!Add(source.Get(), L"WAV source", error) || !Add(effect, L"kv:Wahwah", error) ||
      !Add(m_renderer.Get(), L"renderer", error))
    return false;

  const ComPtr<IPin> sourceOut = FirstPin(source.Get(), PINDIR_OUTPUT);
  const ComPtr<IPin> effectIn = FirstPin(effect, PINDIR_INPUT);
  const ComPtr<IPin> effectOut = FirstPin(effect, PINDIR_OUTPUT);
  const ComPtr<IPin> rendererIn = FirstPin(m_renderer.Get(), PINDIR_INPUT);
  if (!sourceOut || !effectIn || !effectOut || !rendererIn) {
    *error = "a filter of the graph lacks a pin";
    return false;
  }
  // ConnectDirect puts no converter between the pins, so the effect has to take the source's
  // format as it is.
  hr = m_graph->ConnectDirect(sourceOut.Get(), effectIn.Get(), nullptr);
  if (Failed(hr, std::string("the effect refused the stream (") + kAcceptedFormats + ")", error))
    return false;
  hr = m_graph->ConnectDirect(effectOut.Get(), rendererIn.Get(), nullptr);
  if (Failed(hr, "cannot connect the effect to the renderer", error)) return false;

  // Once every filter is in the graph, which hands the clock to each of them.
  ComPtr<IReferenceClock> clock;
  ComPtr<IMediaFilter> media;
  hr = Create(CLSID_SystemClock, IID_IReferenceClock, clock);
  if (Failed(hr, "cannot create the system clock", error)) return false;
  hr = m_graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(media.GetAddressOf()));
  if (SUCCEEDED(hr)) hr = media->SetSyncSource(clock.Get());
  if (Failed(hr, "cannot give the graph the system clock", error)) return false;
  return true;
}

bool LoopingPlayback::Start(std::string* error) {
  if (Failed(m_control->Run(), "the graph does not run", error)) return false;
  ++m_passes;
  return true;
}

bool LoopingPlayback::HandleEvents(std::string* error) {
  long code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  bool ok = true;
  // With a timeout of 0 GetEvent returns at once when the queue is empty, so the window's thread
  // is not held up.
  while (ok && m_events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
    // Frees what the parameters may own, such as the string in p2 of EC_ERRORABORTEX. p1 can still
    // be read below, because for the error codes it is a plain HRESULT.
    m_events->FreeEventParams(code, p1, p2);
    switch (code) {
      case EC_COMPLETE:
        // Stop and run again: the source starts over from the first frame, and the
        // effect sees a new stream, as when a host loops a region.
        m_control->Stop();
        // A failed restart ends the loop with Start's message in error.
        ok = Start(error);
        break;
      case EC_ERRORABORT:
      case EC_ERRORABORTEX:
      case EC_STREAM_ERROR_STOPPED:
        *error = "the stream stopped on an error: " + HResultText(static_cast<HRESULT>(p1));
        ok = false;
        break;
      default: break;
    }
  }
  return ok;
}

void LoopingPlayback::Stop() {
  if (m_control) m_control->Stop();
}

double LoopingPlayback::PlayedSeconds() const {
  // The cast relies on Build filling m_renderer from CreateClockedRenderer and from nothing else.
  return m_renderer ? static_cast<ClockedRenderer*>(m_renderer.Get())->PlayedSeconds() : 0.0;
}
