// Host threads add, flush and set, and the editor drags, while the streaming thread
// brings the envelopes to each block and runs the engine: nothing may crash, deadlock or
// produce a value that was never written.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <vector>

#include "AutomationTestSupport.h"

namespace {

// Every normalized value any thread writes lies in this range; curves stay between their
// ends. The editor drags "Wah" within the same range (25 to 75 %).
constexpr float kLow = 0.25f;
constexpr float kHigh = 0.75f;
// The threads run until each has done its share (about 2 s on an idle machine; longer
// under load, with the same interleavings to find), within kWatchdogMs.
constexpr long kEnoughBlocks = 20000;
constexpr long kEnoughHostCalls = 1000000;
constexpr long kEnoughEditorCalls = 20000;
// Counted from the moment stop is set, not from the start of the run; it only has to be far longer
// than one pass of any thread's loop.
constexpr DWORD kWatchdogMs = 60000;
constexpr DWORD kBlockFrames = 1024;

// Engineering = floor(n * scale + offset + 0.5), per parameter.
const struct {
  double scale, offset;
} kMapping[14] = {{2, 0},      {100, 0},    {3900, 100}, {90, 10}, {180, -120},
                  {3900, 100}, {90, 10},    {180, -120}, {299, 1}, {990, 10},
                  {1990, 10},  {600, -600}, {360, 0},    {100, 0}};

// Uses floor because a cast would round negative values toward zero. Parameter 4 at 0.25 gives 45
// - 120 + 0.5 = -74.5, which floor takes to -75, the exact value, and a cast to -74.
int Engineering(int i, float n) {
  return static_cast<int>(
      std::floor(static_cast<float>(n * kMapping[i].scale + kMapping[i].offset + 0.5)));
}

struct Shared {
  TestFilter* filter = nullptr;
  CMediaParams* mp = nullptr;
  std::atomic<bool> stop{false};
  std::atomic<long> outside{0};
  std::atomic<long> blocks{0};
  std::atomic<long> hostCalls{0};
  std::atomic<long> editorCalls{0};
  HANDLE enough = nullptr;  // set by the streaming thread once every count is reached
  int firstOutside = -1;
};

// A small deterministic generator per thread.
struct Lcg {
  explicit Lcg(unsigned seed) : state(seed) {}
  unsigned Next() { return state = state * 1664525u + 1013904223u; }
  // The remainder runs from 0 to 1000, so both ends can occur: 0 gives 0.25, 500 gives 0.5 and
  // 1000 gives 0.75.
  float Value() { return kLow + (kHigh - kLow) * static_cast<float>(Next() % 1001) / 1000.0f; }
  unsigned state;
};

// Fills all eight segments but passes on a random count of 1 to 8. The segments are neither sorted
// nor kept apart, and one may have zero length. The result of AddEnvelope is not looked at, so a
// refused envelope is no failure here.
void AddRandomSegments(Shared& shared, Lcg& rng, DWORD target) {
  static const DWORD kCurves[] = {MP_CURVE_JUMP, MP_CURVE_LINEAR, MP_CURVE_SQUARE,
                                  MP_CURVE_INVSQUARE, MP_CURVE_SINE};
  MP_ENVELOPE_SEGMENT segs[8];
  for (MP_ENVELOPE_SEGMENT& s : segs) {
    s.rtStart = static_cast<REFERENCE_TIME>(rng.Next() % 100000) * 1000;  // up to 100 s
    s.rtEnd = s.rtStart + static_cast<REFERENCE_TIME>(rng.Next() % 20000) * 1000;
    s.valStart = rng.Value();
    s.valEnd = rng.Value();
    s.iCurve = static_cast<MP_CURVE_TYPE>(kCurves[rng.Next() % 5]);
    s.flags = 0;
  }
  shared.mp->AddEnvelope(target, 1 + rng.Next() % 8, segs);
}

DWORD WINAPI HostThread(void* arg) {
  Shared& shared = *static_cast<Shared*>(arg);
  // Seeding with the thread id gives the three host threads different sequences; it also means
  // that a run cannot be repeated exactly.
  Lcg rng(GetCurrentThreadId());
  while (!shared.stop.load()) {
    const DWORD index = rng.Next() % 15;  // 14 stands for every parameter
    const DWORD target = index == 14 ? 0xFFFFFFFF : index;
    const unsigned what = rng.Next() % 4;
    if (what < 2) {
      AddRandomSegments(shared, rng, target);
    } else if (what == 2) {
      const REFERENCE_TIME t0 = static_cast<REFERENCE_TIME>(rng.Next() % 100000) * 1000;
      shared.mp->FlushEnvelope(target, t0,
                               t0 + static_cast<REFERENCE_TIME>(rng.Next() % 50000) * 1000);
    } else {
      // SetParam is given a single parameter, so the index 14 that stands for all of them wraps to
      // parameter 0.
      shared.mp->SetParam(index % 14, rng.Value());
    }
    shared.hostCalls.fetch_add(1);
  }
  return 0;
}

DWORD WINAPI EditorThread(void* arg) {
  Shared& shared = *static_cast<Shared*>(arg);
  Lcg rng(7);
  while (!shared.stop.load()) {
    shared.filter->SetWah(25 + static_cast<int>(rng.Next() % 51), TRUE);
    if (rng.Next() % 8 == 0) shared.filter->EndCapture();
    shared.filter->QueryChanged();
    shared.editorCalls.fetch_add(1);
    Sleep(0);
  }
  return 0;
}

// Other threads may write between GetAllParams and CurrentValue, so the two readings are not one
// snapshot. Each is therefore held against the allowed range and not against the other.
void CheckBlock(Shared& shared, const std::vector<float>& samples) {
  ParamBlock live;
  shared.filter->GetAllParams(&live);
  for (int i = 0; i < 14; ++i) {
    const float n = shared.mp->CurrentValue(i);
    // The slack matters where a limit falls on a rounding edge. For parameter 3, 0.25 gives 22.5 +
    // 10 + 0.5 = 33 exactly, while a value a hair lower gives 32; the lower bound is taken at
    // 0.249999 so that 32 passes too.
    const bool inRange = n >= kLow - 1e-6f && n <= kHigh + 1e-6f &&
                         live.v[i] >= Engineering(i, kLow - 1e-6f) &&
                         live.v[i] <= Engineering(i, kHigh + 1e-6f);
    if (!inRange && shared.outside.fetch_add(1) == 0) shared.firstOutside = i;
  }
  for (float s : samples)
    if (!std::isfinite(s) && shared.outside.fetch_add(1) == 0) shared.firstOutside = 100;
}

DWORD WINAPI StreamingThread(void* arg) {
  Shared& shared = *static_cast<Shared*>(arg);
  std::vector<float> samples(kBlockFrames * 2);
  LONGLONG position = 0;
  unsigned phase = 0;
  while (!shared.stop.load()) {
    for (float& s : samples) s = 0.5f * std::sin(0.01 * phase++);
    shared.mp->UpdateToPosition(position);
    shared.filter->ProcessFloat(samples.data(), kBlockFrames);
    CheckBlock(shared, samples);
    position += kBlockFrames;
    if (position > 4410000) position = 0;  // 100 s, then round again
    if (shared.blocks.fetch_add(1) + 1 >= kEnoughBlocks &&
        shared.hostCalls.load() >= kEnoughHostCalls &&
        shared.editorCalls.load() >= kEnoughEditorCalls)
      SetEvent(shared.enough);
  }
  return 0;
}

TEST(AutomationConcurrency, HostEditorAndStreamingThreadsRunTogether) {
  HRESULT hr = S_OK;
  TestFilter filter(&hr);
  ASSERT_EQ(S_OK, hr);
  Shared shared;
  shared.filter = &filter;
  shared.mp = filter.MediaParams();
  for (DWORD i = 0; i < 14; ++i) shared.mp->SetParam(i, 0.5f);
  const WAVEFORMATEX format = FloatStereo44100();
  ASSERT_EQ(S_OK, filter.StartStream(&format));
  shared.enough = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(nullptr, shared.enough);

  HANDLE threads[5];
  threads[0] = CreateThread(nullptr, 0, StreamingThread, &shared, 0, nullptr);
  threads[1] = CreateThread(nullptr, 0, EditorThread, &shared, 0, nullptr);
  for (int i = 2; i < 5; ++i)
    threads[i] = CreateThread(nullptr, 0, HostThread, &shared, 0, nullptr);
  for (HANDLE h : threads) ASSERT_NE(nullptr, h);
  const bool finished = WaitForSingleObject(shared.enough, kWatchdogMs) == WAIT_OBJECT_0;
  shared.stop.store(true);
  if (WaitForMultipleObjects(5, threads, TRUE, kWatchdogMs) != WAIT_OBJECT_0) {
    std::printf("threads did not stop within %lu ms: deadlock\n",
                static_cast<unsigned long>(kWatchdogMs));
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 3);
  }
  for (HANDLE h : threads) CloseHandle(h);
  CloseHandle(shared.enough);

  EXPECT_EQ(0, shared.outside.load()) << "first fault at parameter " << shared.firstOutside
                                      << " (100: a sample that is not finite)";
  EXPECT_TRUE(finished) << "in " << kWatchdogMs << " ms: " << shared.blocks.load() << " blocks, "
                        << shared.hostCalls.load() << " host calls, " << shared.editorCalls.load()
                        << " editor calls";
}

// A host whose callback hands work to a thread of its own and waits for it: that thread
// reads the parameters and sets one, while a stream runs. The callback must come when
// the engine lock is free, or the host's thread waits for the lock its caller holds.
class CallingBackHost : public IMediaParamsUICallback {
public:
  TestFilter* filter = nullptr;
  std::atomic<long> calls{0};
  std::atomic<long> stuck{0};
  std::atomic<long> outside{0};
  std::vector<HANDLE> late;  // workers that did not finish in time, joined at the end

  STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
    if (ppv != nullptr) *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The host is a local of the test, so the counts are fixed and never reach zero; its lifetime
  // does not depend on references.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP ParamsBeginCapture(DWORD*, DWORD) override { return CallBack(); }
  STDMETHODIMP ParamsChanged(DWORD*, DWORD, MP_DATA*) override { return CallBack(); }
  STDMETHODIMP ParamsEndCapture(DWORD*, DWORD) override { return CallBack(); }

private:
  static DWORD WINAPI Worker(void* arg) {
    CallingBackHost& host = *static_cast<CallingBackHost*>(arg);
    ParamBlock block;
    host.filter->GetAllParams(&block);
    int lowFreq = 0;
    host.filter->GetLowFreq(&lowFreq);
    if (block.v[1] < 0 || block.v[1] > 100 || lowFreq < 100 || lowFreq > 4000)
      host.outside.fetch_add(1);
    // Writes a value that differs from the one just read: 500 becomes 600, and anything else
    // becomes 500.
    host.filter->SetLowFreq(lowFreq == 500 ? 600 : 500, FALSE);
    return 0;
  }
  // Blocks the calling thread until the worker ends, for 2 seconds at most. If the caller holds a
  // lock the worker needs, the wait runs out and stuck is counted; returning then lets the caller
  // release the lock, so the worker can still finish and is joined later.
  HRESULT CallBack() {
    calls.fetch_add(1);
    if (stuck.load() > 0) return S_OK;  // once is enough to tell
    HANDLE worker = CreateThread(nullptr, 0, Worker, this, 0, nullptr);
    if (worker == nullptr) return S_OK;
    if (WaitForSingleObject(worker, 2000) == WAIT_OBJECT_0) {
      CloseHandle(worker);
    } else {
      stuck.fetch_add(1);
      late.push_back(worker);
    }
    return S_OK;
  }
};

DWORD WINAPI BareStreamingThread(void* arg) {
  Shared& shared = *static_cast<Shared*>(arg);
  std::vector<float> samples(kBlockFrames * 2);
  LONGLONG position = 0;
  while (!shared.stop.load()) {
    std::fill(samples.begin(), samples.end(),
              0.25f);  // fresh input: the block is processed in place
    shared.mp->UpdateToPosition(position);
    shared.filter->ProcessFloat(samples.data(), kBlockFrames);
    for (float s : samples)
      if (!std::isfinite(s)) shared.outside.fetch_add(1);
    position += kBlockFrames;
    if (shared.blocks.fetch_add(1) + 1 >= kEnoughBlocks &&
        shared.hostCalls.load() >= kEnoughHostCalls &&
        shared.editorCalls.load() >= kEnoughEditorCalls)
      SetEvent(shared.enough);
  }
  return 0;
}

TEST(AutomationConcurrency, HostCallbackMayCallTheFilterFromAnotherThread) {
  HRESULT hr = S_OK;
  TestFilter filter(&hr);
  ASSERT_EQ(S_OK, hr);
  CallingBackHost host;
  host.filter = &filter;
  filter.MediaParams()->SetUICallback(&host);
  Shared shared;
  shared.filter = &filter;
  shared.mp = filter.MediaParams();
  const WAVEFORMATEX format = FloatStereo44100();
  ASSERT_EQ(S_OK, filter.StartStream(&format));
  HANDLE streaming = CreateThread(nullptr, 0, BareStreamingThread, &shared, 0, nullptr);
  ASSERT_NE(nullptr, streaming);

  // The editor's gestures: drags on two controls, the timer's end of capture, and a
  // whole-block apply; the first stuck callback ends the run.
  Lcg rng(11);
  for (int i = 0; i < 60 && host.stuck.load() == 0; ++i) {
    filter.SetWah(static_cast<int>(rng.Next() % 101), TRUE);
    if (i % 3 == 0) filter.SetMix(static_cast<int>(rng.Next() % 101), TRUE);
    if (i % 5 == 0) filter.EndCapture();
    if (i % 20 == 0) {
      ParamBlock block;
      filter.GetAllParams(&block);
      filter.SetAllParams(&block);
    }
  }
  shared.stop.store(true);
  const bool streamStopped = WaitForSingleObject(streaming, kWatchdogMs) == WAIT_OBJECT_0;
  CloseHandle(streaming);
  // Late workers still use host and filter, so they are joined before either goes out of scope.
  for (HANDLE worker : host.late) {
    WaitForSingleObject(worker, kWatchdogMs);
    CloseHandle(worker);
  }
  // host is declared after filter and so destroyed before it; detaching keeps the filter from
  // being left with a pointer to a dead object.
  filter.MediaParams()->SetUICallback(nullptr);

  EXPECT_TRUE(streamStopped);
  EXPECT_EQ(0, host.stuck.load()) << "callbacks whose thread waited for the engine lock, of "
                                  << host.calls.load();
  // A full run makes 60 Wah sets, 20 Mix sets, 12 ends of capture and 3 whole-block applies, 95
  // calls in all, so passing takes more callbacks than gestures.
  EXPECT_GT(host.calls.load(), 100);
  EXPECT_EQ(0, host.outside.load() + shared.outside.load());
  int lowFreq = 0;
  filter.GetLowFreq(&lowFreq);
  EXPECT_TRUE(lowFreq == 500 || lowFreq == 600) << lowFreq;
  EXPECT_GT(shared.blocks.load(), 0);
}

}  // namespace
