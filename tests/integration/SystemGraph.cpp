/*
 * Plays a WAV file through a real DirectShow graph and gathers what the effect puts out. Build
 * chains the file source, wave parser, effect, sample grabber and null renderer; RunToCompletion
 * then plays to the end, and SeekToStart rewinds for another run. The grabber calls the collector
 * while the graph streams, so the collector guards its data with a lock, and the data adds up over
 * runs until Clear. The last two functions make a test signal and the output that the reference
 * model predicts for it.
 */
#include "tests/integration/SystemGraph.h"
#include <cmath>
#include "tests/support/Server.h"
#include "tests/support/ReferenceWah.h"

namespace {
const CLSID kSampleGrabber = {
    0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
const CLSID kNullRenderer = {
    0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
const CLSID kWaveParser = {
    0xD51BD5A1, 0x7548, 0x11CF, {0xA5, 0x20, 0x00, 0x80, 0xC7, 0x7E, 0xF5, 0x8A}};

// Accepts null and clears the caller's pointer, so a second call on the same pointer does nothing.
template <typename T>
void SafeRelease(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

HRESULT Create(REFCLSID clsid, IBaseFilter** out) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          reinterpret_cast<void**>(out));
}

HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to) {
  IPin* out = PinOf(from, PINDIR_OUTPUT);
  IPin* in = PinOf(to, PINDIR_INPUT);
  // ConnectDirect adds no converter between the pins, so a format the effect refuses shows up as a
  // failure. The null type leaves the choice to the two pins.
  HRESULT hr = (out && in) ? graph->ConnectDirect(out, in, nullptr) : E_FAIL;
  SafeRelease(out);
  SafeRelease(in);
  return hr;
}
}  // namespace

HRESULT STDMETHODCALLTYPE GrabberCollector::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
    *ppv = static_cast<ISampleGrabberCB*>(this);
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE GrabberCollector::SampleCB(double, IMediaSample* sample) {
  BYTE* p = nullptr;
  if (FAILED(sample->GetPointer(&p))) return S_OK;
  long n = sample->GetActualDataLength();
  EnterCriticalSection(&m_lock);
  data.insert(data.end(), p, p + n);
  lengths.push_back(n);
  LeaveCriticalSection(&m_lock);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE GrabberCollector::BufferCB(double, BYTE*, long) { return S_OK; }

void GrabberCollector::Clear() {
  EnterCriticalSection(&m_lock);
  data.clear();
  lengths.clear();
  LeaveCriticalSection(&m_lock);
}

IPin* PinOf(IBaseFilter* filter, PIN_DIRECTION direction) {
  IEnumPins* pins = nullptr;
  if (FAILED(filter->EnumPins(&pins))) return nullptr;
  IPin* pin = nullptr;
  IPin* found = nullptr;
  while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION d;
    if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction)
      found = pin;
    else
      pin->Release();
  }
  pins->Release();
  return found;
}

SystemGraph::SystemGraph() {
  CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                   reinterpret_cast<void**>(&graph));
  if (!graph) return;
  graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
  graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
  graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
  IMediaFilter* mf = nullptr;
  if (SUCCEEDED(graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&mf)))) {
    mf->SetSyncSource(nullptr);  // as fast as possible
    mf->Release();
  }
}

SystemGraph::~SystemGraph() {
  if (control) control->Stop();
  SafeRelease(source);
  SafeRelease(parser);
  SafeRelease(effect);
  SafeRelease(grabber);
  SafeRelease(renderer);
  SafeRelease(seeking);
  SafeRelease(events);
  SafeRelease(control);
  SafeRelease(graph);
}

HRESULT SystemGraph::Build(const std::string& wavPath, bool connectEffect) {
  if (!graph) return E_FAIL;
  HRESULT hr = Create(CLSID_AsyncReader, &source);
  if (SUCCEEDED(hr)) hr = graph->AddFilter(source, L"File Source");
  if (SUCCEEDED(hr)) {
    IFileSourceFilter* file = nullptr;
    hr = source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(hr)) {
      WCHAR wide[MAX_PATH];
      MultiByteToWideChar(CP_ACP, 0, wavPath.c_str(), -1, wide, MAX_PATH);
      hr = file->Load(wide, nullptr);
      file->Release();
    }
  }
  if (SUCCEEDED(hr)) hr = Create(kWaveParser, &parser);
  if (SUCCEEDED(hr)) hr = graph->AddFilter(parser, L"Wave Parser");
  if (SUCCEEDED(hr)) hr = ConnectFilters(graph, source, parser);
  if (SUCCEEDED(hr)) hr = CreateFilter(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&effect));
  if (SUCCEEDED(hr)) hr = graph->AddFilter(effect, L"kv:Wahwah");
  if (FAILED(hr) || !connectEffect) return hr;
  hr = ConnectFilters(graph, parser, effect);
  if (SUCCEEDED(hr)) hr = Create(kSampleGrabber, &grabber);
  if (SUCCEEDED(hr)) hr = graph->AddFilter(grabber, L"Sample Grabber");
  if (SUCCEEDED(hr)) {
    ISampleGrabber* sg = nullptr;
    hr = grabber->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&sg));
    if (SUCCEEDED(hr)) {
      hr = sg->SetCallback(&collector, 0);
      sg->Release();
    }
  }
  if (SUCCEEDED(hr)) hr = ConnectFilters(graph, effect, grabber);
  if (SUCCEEDED(hr)) hr = Create(kNullRenderer, &renderer);
  if (SUCCEEDED(hr)) hr = graph->AddFilter(renderer, L"Null Renderer");
  if (SUCCEEDED(hr)) hr = ConnectFilters(graph, grabber, renderer);
  return hr;
}

HRESULT SystemGraph::RunToCompletion(long timeoutMs) {
  // Completion events of an earlier run must not end the wait for this one, so the queue
  // is emptied first and then read until this run's EC_COMPLETE arrives.
  long code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) events->FreeEventParams(code, p1, p2);
  HRESULT hr = control->Run();
  if (FAILED(hr)) return hr;
  const DWORD deadline = GetTickCount() + static_cast<DWORD>(timeoutMs);
  for (;;) {
    long left = static_cast<long>(deadline - GetTickCount());
    if (left <= 0) return VFW_E_TIMEOUT;
    if (events->GetEvent(&code, &p1, &p2, left) != S_OK) continue;
    events->FreeEventParams(code, p1, p2);
    if (code == EC_COMPLETE) return S_OK;
    if (code == EC_ERRORABORT || code == EC_USERABORT) return E_FAIL;
  }
}

HRESULT SystemGraph::SeekToStart() {
  if (!seeking) return E_NOINTERFACE;
  LONGLONG zero = 0;
  return seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr,
                               AM_SEEKING_NoPositioning);
}

std::vector<INT16> MakeStereoSignal(int frames, double rate) {
  std::vector<INT16> s(static_cast<size_t>(frames) * 2);
  const double twoPi = 6.283185307179586;
  for (int f = 0; f < frames; ++f) {
    double t = f / rate;
    double left = 0.05 * std::sin(twoPi * 220 * t) + 0.02 * std::sin(twoPi * 1375 * t);
    double right = 0.04 * std::sin(twoPi * 330 * t + 1) + 0.03 * std::sin(twoPi * 2500 * t);
    s[2 * f] = static_cast<INT16>(std::lround(left * 32767));
    s[2 * f + 1] = static_cast<INT16>(std::lround(right * 32767));
  }
  return s;
}

std::vector<INT16> ExpectedDefaultOutput(const std::vector<INT16>& input, double rate) {
  std::vector<double> frames(input.size());
  for (size_t i = 0; i < input.size(); ++i)
    frames[i] = static_cast<float>(input[i] * (1.0 / 32768));
  const std::vector<double> written =
      wah_ref::Process(wah_ref::Defaults(), 2, rate, frames, wah_ref::Stream::Pcm16);
  std::vector<INT16> out(input.size());
  for (size_t i = 0; i < written.size(); ++i) out[i] = static_cast<INT16>(written[i] * 32768);
  return out;
}
