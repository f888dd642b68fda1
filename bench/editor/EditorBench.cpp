// The editor page of the built DLL: one refresh tick with the meters and readout
// changing (with and without a full redisplay), and opening the page up to its first
// painted frame. The page's own tick period is 75 ms.
#include <stdio.h>

#include <algorithm>
#include <vector>

#include "ResourceIds.h"
#include "bench/common/Seconds.h"
#include "tests/support/PageHarness.h"
#include "tests/support/TestFilters.h"

namespace {

// Source -> effect -> sink, so that each block moves the meters, peaks and sweep.
struct Stream {
  TestChain chain;
  std::vector<float> frames = std::vector<float>(2 * 512);
  int block = 0;

  bool Start(IBaseFilter* filter) {
    if (FAILED(chain.Attach(filter))) return false;
    MakeAudioType(&chain.source->Pin()->offered, WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32);
    return SUCCEEDED(chain.Connect()) && SUCCEEDED(chain.Run());
  }
  // A block whose level changes from one to the next.
  void Push() {
    const float level = 0.05f + 0.9f * static_cast<float>(block++ % 17) / 16.0f;
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = (i & 2) ? level : -level;
    chain.sink->Pin()->data.clear();
    chain.source->Push(frames.data(), static_cast<long>(frames.size() * sizeof(float)), false,
                       nullptr, nullptr);
  }
  void Stop() { chain.Detach(); }
};

double MedianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Microseconds of one tick, median of rounds. forceRedisplay makes the engine report a
// change before every tick, with one parameter moved as automation would move it (the
// redisplay redraws only controls whose value changed, so that one is drawn anew).
double TickMicroseconds(PageUnderTest& page, Stream& stream, bool forceRedisplay) {
  const int kRounds = 400;
  std::vector<double> times;
  for (int i = 0; i < kRounds; ++i) {
    stream.Push();
    if (forceRedisplay) {
      page.engine->SetWah(i & 1 ? 40 : 60, FALSE);
      page.engine->SetChanged(TRUE);
    }
    const double t0 = Seconds();
    SendMessageA(page.window, WM_TIMER, IDT_REFRESH, 0);
    times.push_back((Seconds() - t0) * 1e6);
  }
  return MedianOf(times);
}

double OpenMilliseconds(PageUnderTest& page) {
  const int kRounds = 15;
  std::vector<double> times;
  for (int i = 0; i < kRounds; ++i) {
    page.Deactivate();
    PumpMessages(5);
    const double t0 = Seconds();
    RECT rect = {0, 0, 428, 330};
    page.page->Activate(page.parent, &rect, FALSE);
    page.page->Show(SW_SHOW);
    HWND window = FindPageWindow(page.parent);
    RedrawWindow(window, nullptr, nullptr,
                 RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    times.push_back((Seconds() - t0) * 1e3);
    page.window = window;
  }
  return MedianOf(times);
}

}  // namespace

int main() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  PageUnderTest page;
  Stream stream;
  if (!page.Open() || !stream.Start(page.filter)) {
    fprintf(stderr, "bench-editor: the page or its stream could not be made\n");
    return 1;
  }
  page.SetParam(0, 2);  // Mode Triggered: the input meters are live
  PumpMessages(50);
  page.Tick(2);
  const double full = TickMicroseconds(page, stream, true);
  const double idle = TickMicroseconds(page, stream, false);
  const double open = OpenMilliseconds(page);
  printf("BENCH name=editor.tick us_per_tick=%.1f\n", full);
  printf("BENCH name=editor.tick_idle us_per_tick=%.1f\n", idle);
  printf("BENCH name=editor.open ms=%.1f\n", open);
  stream.Stop();
  page.Close();
  CoUninitialize();
  return 0;
}
