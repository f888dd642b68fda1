// The filter's whole per-sample path (Receive → Transform with every parameter automated
// → Deliver) on 1024-frame float32 stereo media samples, against the bare engine's block
// entry on the same data in the same mode ("Auto Wah"):
//   BENCH name=filter.transform.float32.stereo ns_per_frame=<x> realtime=<y>
//   BENCH name=filter.engine.float32.stereo ns_per_frame=<x> realtime=<y>
//   BENCH name=filter.engine_automated.float32.stereo ns_per_frame=<x> realtime=<y>
//   BENCH name=filter.overhead percent=<z> kit_percent=<k>
// The third case is the engine with its automation object brought to each block's
// position, so kit_percent is what the kit and the transform add on their own. The cases
// take turns, best of several rounds, so that load on the machine hits them alike.
#include <windows.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include <medparam.h>
#include "StreamUnits.h"
#include "kit/Kit.h"
#include "tests/support/TestEngine.h"
#include "bench/common/Seconds.h"
#include "engine/AudioTransform.h"
#include "host/automation/MediaParams.h"
#include "kvGuids.h"
#include <uuids.h>

namespace {

// All cases share these constants, so they time the same 1000 × 1024 = 1,024,000 frames per round.
// AutomateAll takes the length of its envelopes from them and Report the frame count it divides
// by.
constexpr DWORD kFrames = 1024;
constexpr int kChannels = 2;
constexpr int kBlocks = 1000;  // about 23 s of audio per round
constexpr int kRounds = 9;
constexpr double kRate = 44100.0;

// Makes one block only, interleaved. Each round replays it for every block, so the waveform starts
// again at each block boundary. The peak stays below 0.4.
std::vector<float> Source() {
  std::vector<float> x(kFrames * kChannels);
  for (DWORD n = 0; n < kFrames; ++n)
    for (int ch = 0; ch < kChannels; ++ch)
      x[n * kChannels + ch] =
          static_cast<float>(0.3 * std::sin(n * (0.031 + 0.007 * ch)) + 0.1 * std::sin(n * 0.19));
  return x;
}

// The derived fields must agree with each other: 2 channels × 4 bytes give 8 bytes per frame, and
// 44100 × 8 give 352800 bytes per second.
const WAVEFORMATEX kFormat = {WAVE_FORMAT_IEEE_FLOAT,
                              kChannels,
                              static_cast<DWORD>(kRate),
                              static_cast<DWORD>(kRate) * kChannels * 4,
                              kChannels * 4,
                              32,
                              0};

// Every parameter ramps over a round; Mode stays at Auto Wah.
HRESULT AutomateAll(IMediaParams* params) {
  // Adds one segment per parameter and stops at the first one refused, whose code is returned.
  HRESULT hr = S_OK;
  for (DWORD i = 0; SUCCEEDED(hr) && i < 14; ++i) {
    MP_ENVELOPE_SEGMENT seg = {};
    seg.rtStart = 0;
    // The cast comes first because the product needs 64 bits: 1000 × 1024 × 10,000,000 / 44100 =
    // 232,199,546 units of 100 ns, about 23.2 s, which is the length of one round.
    seg.rtEnd = static_cast<REFERENCE_TIME>(kBlocks) * kFrames * kUnitsPerSecond /
                static_cast<LONGLONG>(kRate);
    // Index 0 is Mode: equal ends make its linear segment flat, while the others climb from 0.2 to
    // 0.8 and so keep changing from block to block.
    seg.valStart = i == 0 ? 0.5f : 0.2f;
    seg.valEnd = i == 0 ? 0.5f : 0.8f;
    seg.iCurve = MP_CURVE_LINEAR;
    hr = params->AddEnvelope(i, 1, &seg);
  }
  return hr;
}

// Upstream of the filter: offers the float type and owns the allocator.
class SourcePin : public CBaseOutputPin {
public:
  SourcePin(CBaseFilter* f, CCritSec* lock) : CBaseOutputPin(f, lock, L"Out") {}
  // Compares with the type that GetMediaType fills in, so m_type is still empty until that has
  // been called once.
  HRESULT CheckMediaType(const CMediaType* mt) override {
    return mt->Equals(m_type) ? S_OK : S_FALSE;
  }
  // Builds the type on the first call, whatever the position, and keeps it for later calls and for
  // CheckMediaType. Position 0 is the only one offered.
  HRESULT GetMediaType(int position, CMediaType* mt) override {
    if (m_type.IsEmpty()) {
      m_type.majortype = MEDIATYPE_Audio;
      m_type.subtype = MEDIASUBTYPE_IEEE_FLOAT;
      m_type.formattype = FORMAT_WaveFormatEx;
      m_type.SetFormat(&kFormat, sizeof(kFormat));
    }
    return position == 0 ? mt->Set(m_type) : VFW_S_NO_MORE_ITEMS;
  }
  HRESULT DecideBufferSize(IMemAllocator* a, ALLOCATOR_PROPERTIES* request) override {
    // Starts from the downstream request and overrides three fields, so the prefix size stays as
    // asked. One buffer holds exactly one block: 1024 × 2 × 4 = 8192 bytes.
    ALLOCATOR_PROPERTIES want = *request, got = {};
    want.cBuffers = 2;
    want.cbBuffer = kFrames * kChannels * 4;
    want.cbAlign = 16;
    return a->SetProperties(&want, &got);
  }

private:
  CMediaType m_type;
};

// Downstream: takes every sample and does nothing with it.
class SinkPin : public CBaseInputPin {
public:
  SinkPin(CBaseFilter* f, CCritSec* lock) : CBaseInputPin(f, lock, L"In") {}
  HRESULT CheckMediaType(const CMediaType* mt) override {
    return mt->majortype == MEDIATYPE_Audio ? S_OK : S_FALSE;
  }
  // S_FALSE tells the upstream filter that Receive on this pin does not block.
  HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_FALSE; }
};

// The smallest filter that can hold one pin of the given class, which must have a constructor
// taking the filter and its lock. The filter owns the pin: it is created in the constructor body,
// once m_cs exists, and deleted before m_cs is destroyed.
template <typename Pin>
class OnePinFilter : public CBaseFilter {
public:
  OnePinFilter() : CBaseFilter(nullptr, &m_cs, CLSID_NULL) { pin = new Pin(this, &m_cs); }
  ~OnePinFilter() override { delete pin; }
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int i) override { return i == 0 ? pin : nullptr; }
  Pin* pin;

private:
  CCritSec m_cs;
};

// The engine's block entry alone; automated, also its automation object brought to each
// block's position first (what the filter adds, minus the kit).
class EngineCase {
public:
  // The factory is passed in the automated case alone; Round then tells the two cases apart by
  // testing Automation() for null.
  explicit EngineCase(bool automated) : m_engine(automated ? CreateMediaParams : nullptr) {
    // The leading 1 is Mode at Auto Wah, the same mode that the flat envelope of AutomateAll
    // holds.
    ParamBlock block = {{1, 50, 784, 74, -11, 2020, 25, -20, 120, 200, 300, -200, 120, 100}};
    m_engine.SetAllParams(&block);
    m_engine.SetFormat(&kFormat);
    // m_ok can turn false only here, when there is no automation object or an envelope is refused.
    // The bare case stays true.
    if (automated)
      m_ok = m_engine.Automation() && SUCCEEDED(AutomateAll(m_engine.Automation()->Params()));
  }
  bool Ok() const { return m_ok; }
  double Round(const std::vector<float>& input) {
    std::vector<float> buffer(input.size());
    IAutomation* automation = m_engine.Automation();
    m_engine.StartStream(&kFormat);
    const double start = Seconds();
    for (int b = 0; b < kBlocks; ++b) {
      // ProcessFloat overwrites its buffer, so each block needs a new copy of the input.
      // FilterCase copies inside its timed loop as well, which keeps the comparison even.
      std::memcpy(buffer.data(), input.data(), input.size() * sizeof(float));
      // Positions are in frames: block 3 starts at 3072. The update precedes ProcessFloat so that
      // the block runs with the values of its own position.
      if (automation) automation->UpdateToPosition(static_cast<LONGLONG>(b) * kFrames);
      m_engine.ProcessFloat(buffer.data(), kFrames);
    }
    const double elapsed = Seconds() - start;
    m_engine.StopStream();
    return elapsed;
  }

private:
  engine_test::TestEngine m_engine;
  bool m_ok = true;
};

// The filter from the DLL between a source and a sink, fed through its input's Receive.
class FilterCase {
public:
  FilterCase() {
    typedef HRESULT(STDAPICALLTYPE * GetClassObjectFn)(REFCLSID, REFIID, void**);
    HMODULE dll = LoadLibraryA(KV_DLL_NAME);
    // Asks the DLL's own export for the class factory, so the filter does not have to be
    // registered. A missing DLL or export becomes E_FAIL.
    auto getClassObject = dll ? reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void*>(
                                    GetProcAddress(dll, "DllGetClassObject")))
                              : nullptr;
    IClassFactory* factory = nullptr;
    m_hr = getClassObject ? getClassObject(CLSID_kvWahwah, IID_IClassFactory,
                                           reinterpret_cast<void**>(&factory))
                          : E_FAIL;
    if (SUCCEEDED(m_hr)) {
      m_hr = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&m_effect));
      factory->Release();
    }
    if (FAILED(m_hr)) return;
    m_source->NonDelegatingAddRef();
    m_sink->NonDelegatingAddRef();
    m_effect->FindPin(L"Input", &m_in);
    m_effect->FindPin(L"Output", &m_out);
    // Connects in stream order, source to effect and then effect to sink. Each step runs only if
    // the one before succeeded, so m_hr keeps the first failure for Result().
    m_hr = m_source->pin->Connect(m_in, nullptr);
    if (SUCCEEDED(m_hr)) m_hr = m_out->Connect(m_sink->pin, nullptr);
    if (SUCCEEDED(m_hr))
      m_hr = m_effect->QueryInterface(IID_IMediaParams, reinterpret_cast<void**>(&m_params));
    if (SUCCEEDED(m_hr)) m_hr = AutomateAll(m_params);
    if (SUCCEEDED(m_hr))
      m_hr = m_in->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_receive));
  }
  ~FilterCase() {
    if (m_receive) m_receive->Release();
    if (m_params) m_params->Release();
    // Disconnect on a pin ends only that pin's side of a connection, so both ends of both
    // connections are called, before the effect itself is released.
    m_source->pin->Disconnect();
    if (m_in) m_in->Disconnect(), m_in->Release();
    if (m_out) m_out->Disconnect(), m_out->Release();
    m_sink->pin->Disconnect();
    if (m_effect) m_effect->Release();
    m_source->NonDelegatingRelease();
    m_sink->NonDelegatingRelease();
  }
  HRESULT Result() const { return m_hr; }
  double Round(const std::vector<float>& input) {
    // Starts from the sink upwards, so each filter is ready before the one feeding it. This must
    // precede GetDeliveryBuffer, because an allocator hands out buffers only once it is committed.
    // Paused is enough here, as samples are pushed by hand.
    m_sink->Pause();
    m_effect->Pause();
    m_source->Pause();
    IMediaSample* sample = nullptr;
    // One sample serves the whole round, so allocation stays outside the timed loop.
    m_hr = m_source->pin->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    BYTE* data = nullptr;
    if (SUCCEEDED(m_hr)) m_hr = sample->GetPointer(&data);
    const double start = Seconds();
    for (int b = 0; SUCCEEDED(m_hr) && b < kBlocks; ++b) {
      std::memcpy(data, input.data(), input.size() * sizeof(float));
      sample->SetActualDataLength(static_cast<long>(input.size() * sizeof(float)));
      // Only block 0 is a discontinuity and carries a start time. As the sample is reused, both
      // must be reset on later blocks; a null start time clears the old one, which would otherwise
      // repeat time 0.
      sample->SetDiscontinuity(b == 0);
      REFERENCE_TIME t0 = 0;
      sample->SetTime(b == 0 ? &t0 : nullptr, nullptr);
      m_hr = m_receive->Receive(sample);
    }
    const double elapsed = Seconds() - start;
    // The sample goes back to its allocator before the filters stop. It is null if
    // GetDeliveryBuffer failed.
    if (sample) sample->Release();
    m_source->Stop();
    m_effect->Stop();
    m_sink->Stop();
    return elapsed;
  }

private:
  HRESULT m_hr = S_OK;
  IBaseFilter* m_effect = nullptr;
  IPin* m_in = nullptr;
  IPin* m_out = nullptr;
  IMediaParams* m_params = nullptr;
  IMemInputPin* m_receive = nullptr;
  OnePinFilter<SourcePin>* m_source = new OnePinFilter<SourcePin>();
  OnePinFilter<SinkPin>* m_sink = new OnePinFilter<SinkPin>();
};

// Takes the seconds of one round. For example, 0.01 s over 1,024,000 frames prints 9.77 ns per
// frame and, against 23.2 s of audio, a realtime factor of 2322.0.
void Report(const char* name, double seconds) {
  const double frames = static_cast<double>(kBlocks) * kFrames;
  std::printf("BENCH name=%s ns_per_frame=%.2f realtime=%.1f\n", name, seconds * 1e9 / frames,
              frames / kRate / seconds);
}

// A negative best means no round has been timed yet: Best(-1, 0.02) gives 0.02, and Best(0.02,
// 0.03) keeps it.
double Best(double best, double t) { return best < 0 || t < best ? t : best; }

}  // namespace

int main() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const std::vector<float> input = Source();
  double engine = -1, automated = -1, filter = -1;
  {
    // The cases live in this inner block so that their interfaces are released before
    // CoUninitialize below.
    EngineCase bare(false), withAutomation(true);
    FilterCase transform;
    if (FAILED(transform.Result()) || !withAutomation.Ok()) {
      // If the printed code is a success code, the filter was set up and it was the automated
      // engine that failed.
      std::fprintf(stderr, "bench-filter: set-up failed (0x%08lX)\n",
                   static_cast<unsigned long>(transform.Result()));
      return 1;
    }
    for (int r = 0; r < kRounds; ++r) {
      engine = Best(engine, bare.Round(input));
      automated = Best(automated, withAutomation.Round(input));
      filter = Best(filter, transform.Round(input));
      // A failed round ends early and would look fast, so the run stops here before its time can
      // be reported.
      if (FAILED(transform.Result())) {
        std::fprintf(stderr, "bench-filter: Receive failed (0x%08lX)\n",
                     static_cast<unsigned long>(transform.Result()));
        return 1;
      }
    }
  }
  CoUninitialize();
  Report("filter.transform.float32.stereo", filter);
  Report("filter.engine.float32.stereo", engine);
  Report("filter.engine_automated.float32.stereo", automated);
  // With best rounds of 12 ms for the filter, 8 ms for the engine and 10 ms for the automated
  // engine, this prints percent=50.0 and kit_percent=20.0.
  std::printf("BENCH name=filter.overhead percent=%.1f kit_percent=%.1f\n",
              (filter / engine - 1) * 100, (filter / automated - 1) * 100);
  return 0;
}
