// The system's Filter Graph Manager with its File Source, WAVE Parser, Sample Grabber and
// Null Renderer around our filter, and the synthetic signals the graph tests play.
#pragma once
#include <windows.h>
#include <dshow.h>
#include <qedit.h>
#include <string>
#include <vector>

// Collects every sample the Sample Grabber sees (it sits right after our filter).
class GrabberCollector : public ISampleGrabberCB {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE SampleCB(double time, IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE BufferCB(double time, BYTE* buffer, long length) override;

  void Clear();
  std::vector<BYTE> data;
  std::vector<long> lengths;  // bytes of each sample, in order

private:
  CRITICAL_SECTION m_lock = [] {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    return cs;
  }();
};

IPin* PinOf(IBaseFilter* filter, PIN_DIRECTION direction);  // with a reference, or null

struct SystemGraph {
  SystemGraph();
  ~SystemGraph();
  // File Source (file) → WAVE Parser; then, when connectEffect, → effect → Sample Grabber
  // → Null Renderer. Returns the first failure.
  HRESULT Build(const std::string& wavPath, bool connectEffect = true);
  HRESULT RunToCompletion(long timeoutMs);
  HRESULT SeekToStart();

  IGraphBuilder* graph = nullptr;
  IMediaControl* control = nullptr;
  IMediaEvent* events = nullptr;
  IMediaSeeking* seeking = nullptr;
  IBaseFilter* source = nullptr;
  IBaseFilter* parser = nullptr;
  IBaseFilter* effect = nullptr;
  IBaseFilter* grabber = nullptr;
  IBaseFilter* renderer = nullptr;
  GrabberCollector collector;
};

// Interleaved 16-bit stereo test signal: two tones per channel, well below full scale.
std::vector<INT16> MakeStereoSignal(int frames, double rate);
// The filter's expected 16-bit output for 16-bit input with the default settings.
std::vector<INT16> ExpectedDefaultOutput(const std::vector<INT16>& input, double rate);
