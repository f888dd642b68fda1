// Cost of bringing the fourteen envelopes to a block position, as the filter does once
// per media sample: fourteen envelopes of 1 000 segments each, blocks of 1 024 frames.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "StreamUnits.h"
#include "host/automation/MediaParams.h"

namespace {

constexpr int kSegments = 1000;
constexpr LONGLONG kBlockFrames = 1024;
constexpr REFERENCE_TIME kSegmentLength = 5000000;  // 0.5 s: the run crosses all of them
constexpr int kCalls = 200000;

class NullOwner : public IUnknown {
public:
  STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
};

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& frequency) {
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main() {
  NullOwner owner;
  IAutomation* automation = nullptr;
  if (FAILED(CreateMediaParams(&owner, &automation))) return 1;
  IMediaParams* params = automation->Params();

  // Every curve shape in turn, end to end, over 500 s of stream.
  static const DWORD kCurves[] = {MP_CURVE_JUMP, MP_CURVE_LINEAR, MP_CURVE_SQUARE,
                                  MP_CURVE_INVSQUARE, MP_CURVE_SINE};
  std::vector<MP_ENVELOPE_SEGMENT> segments(kSegments);
  for (int i = 0; i < kSegments; ++i) {
    MP_ENVELOPE_SEGMENT& s = segments[i];
    std::memset(&s, 0, sizeof s);
    s.rtStart = i * kSegmentLength;
    s.rtEnd = (i + 1) * kSegmentLength;
    s.valStart = static_cast<float>(i % 7) / 7.0f;
    s.valEnd = static_cast<float>((i + 3) % 7) / 7.0f;
    s.iCurve = static_cast<MP_CURVE_TYPE>(kCurves[i % 5]);
  }
  for (DWORD p = 0; p < 14; ++p)
    if (params->AddEnvelope(p, kSegments, segments.data()) != S_OK) return 1;

  const LONGLONG lastPosition = kSegments * kSegmentLength * 44100 / kUnitsPerSecond;
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  volatile float sink = 0.0f;  // keeps the reads
  LONGLONG position = 0;
  QueryPerformanceCounter(&start);
  for (int i = 0; i < kCalls; ++i) {
    automation->UpdateToPosition(position);
    sink += automation->CurrentValue(i % 14);
    position += kBlockFrames;
    if (position >= lastPosition) position = 0;
  }
  QueryPerformanceCounter(&end);

  const double ns = Seconds(start, end, frequency) * 1e9 / kCalls;
  std::printf(
      "BENCH name=automation.update_to_position ns_per_call=%.1f envelopes=14 segments=%d "
      "block_frames=%d\n",
      ns, kSegments, static_cast<int>(kBlockFrames));
  params->Release();
  return 0;
}
