// Host threads add, flush and set while a streaming thread evaluates and reads: nothing
// may crash, deadlock or produce a value that was never written.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AutomationTestSupport.h"

namespace {

// Every value any thread writes lies in this range; curves stay between their ends.
constexpr float kLow = 0.25f;
constexpr float kHigh = 0.75f;
constexpr DWORD kRunMs = 2000;
constexpr DWORD kWatchdogMs = 60000;

struct Shared {
  CMediaParams* mp = nullptr;
  std::atomic<bool> stop{false};
  std::atomic<long> outside{0};
  std::atomic<long> blocks{0};
  std::atomic<long> hostCalls{0};
  float firstOutside = 0.0f;
};

// A small deterministic generator per thread.
struct Lcg {
  explicit Lcg(unsigned seed) : state(seed) {}
  unsigned Next() { return state = state * 1664525u + 1013904223u; }
  float Value() { return kLow + (kHigh - kLow) * static_cast<float>(Next() % 1001) / 1000.0f; }
  unsigned state;
};

DWORD WINAPI HostThread(void* arg) {
  Shared& shared = *static_cast<Shared*>(arg);
  Lcg rng(GetCurrentThreadId());
  static const DWORD kCurves[] = {MP_CURVE_JUMP, MP_CURVE_LINEAR, MP_CURVE_SQUARE, MP_CURVE_INVSQUARE, MP_CURVE_SINE};
  while (!shared.stop.load()) {
    const DWORD index = rng.Next() % 15;  // 14 stands for every parameter
    const DWORD target = index == 14 ? 0xFFFFFFFF : index;
    switch (rng.Next() % 4) {
      case 0:
      case 1: {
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
        break;
      }
      case 2: {
        const REFERENCE_TIME t0 = static_cast<REFERENCE_TIME>(rng.Next() % 100000) * 1000;
        shared.mp->FlushEnvelope(target, t0, t0 + static_cast<REFERENCE_TIME>(rng.Next() % 50000) * 1000);
        break;
      }
      default:
        shared.mp->SetParam(index % 14, rng.Value());
        break;
    }
    shared.hostCalls.fetch_add(1);
  }
  return 0;
}

DWORD WINAPI StreamingThread(void* arg) {
  Shared& shared = *static_cast<Shared*>(arg);
  LONGLONG position = 0;
  while (!shared.stop.load()) {
    shared.mp->UpdateToPosition(position);
    for (int i = 0; i < 14; ++i) {
      const float v = shared.mp->CurrentValue(i);
      if (!(v >= kLow - 1e-6f && v <= kHigh + 1e-6f)) {
        if (shared.outside.fetch_add(1) == 0) shared.firstOutside = v;
      }
    }
    shared.mp->TestAndClearChanged();
    position += 1024;
    if (position > 4410000) position = 0;  // 100 s, then round again
    shared.blocks.fetch_add(1);
  }
  return 0;
}

TEST(AutomationConcurrency, HostCallsAndStreamingRunTogether) {
  FakeOwner owner;
  IAutomation* created = nullptr;
  ASSERT_EQ(S_OK, CreateMediaParams(&owner, &created));
  Shared shared;
  shared.mp = static_cast<CMediaParams*>(created);
  owner.automation = shared.mp;
  for (DWORD i = 0; i < 14; ++i) shared.mp->SetParam(i, 0.5f);

  HANDLE threads[4];
  threads[0] = CreateThread(nullptr, 0, StreamingThread, &shared, 0, nullptr);
  for (int i = 1; i < 4; ++i) threads[i] = CreateThread(nullptr, 0, HostThread, &shared, 0, nullptr);
  for (HANDLE h : threads) ASSERT_NE(nullptr, h);
  Sleep(kRunMs);
  shared.stop.store(true);
  if (WaitForMultipleObjects(4, threads, TRUE, kWatchdogMs) != WAIT_OBJECT_0) {
    std::printf("threads did not stop within %lu ms: deadlock\n", static_cast<unsigned long>(kWatchdogMs));
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 3);
  }
  for (HANDLE h : threads) CloseHandle(h);

  EXPECT_EQ(0, shared.outside.load()) << "first value outside: " << shared.firstOutside;
  EXPECT_GT(shared.blocks.load(), 100);
  EXPECT_GT(shared.hostCalls.load(), 100);
  EXPECT_EQ(0u, created->Params()->Release());
}

}  // namespace
