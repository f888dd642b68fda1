// Opening and closing the page many times while audio streams leaves the process's
// GDI objects, windows and kernel handles where they were.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ResourceIds.h"
#include "engine/ParamTable.h"
#include "tests/support/PageHarness.h"
#include "tests/support/TestFilters.h"
#include "tests/support/HrCheck.h"
#include "tools/validate/ResourceCounts.h"

namespace {

TEST(LeakTest, TwoHundredOpeningsWithAudioStreamingLeaveNothingBehind) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  PageUnderTest p;
  ASSERT_TRUE(p.Open());
  TestChain chain;
  chain.Attach(p.filter);
  CPushSource* source = chain.source;
  CTestSink* sink = chain.sink;
  MakeAudioType(&source->Pin()->offered, WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32);
  ASSERT_HR(S_OK, chain.Connect());
  ASSERT_HR(S_OK, chain.Run());
  p.SetParam(kParamMode, kModeTriggered);

  // Loud enough to clip now and then, so the lights change images too.
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread streaming([&] {
    std::vector<float> frames(2 * 256);
    for (int n = 0; !stop; ++n) {
      for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = (i % 7 == 0) ? 1.2f * ((n & 1) ? 1 : -1) : 0.3f;
      source->Push(frames.data(), static_cast<long>(frames.size() * sizeof(float)), false, nullptr,
                   nullptr);
      sink->Pin()->data.clear();
      ++blocks;
      Sleep(1);
    }
  });

  // Every tenth opening is shown and painted; the others create, set up, tick and
  // destroy everything but cost the display nothing, so 200 fit in seconds.
  int opened = 0;
  auto cycle = [&] {
    p.Deactivate();
    ASSERT_TRUE(p.Activate(++opened % 10 == 0));
    p.Tick();
  };
  // First-use allocations of the system (caches of fonts, DCs, brushes) happen here,
  // in shown and hidden openings alike.
  for (int i = 0; i < 3; ++i) {
    p.Deactivate();
    ASSERT_TRUE(p.Activate(true));
    p.Tick();
    cycle();
  }
  // The host window's frame is drawn in the colours of its state, active or not, and the
  // system makes each colour's brush the first time it draws with it. Other processes
  // taking the foreground decide when the frame is first drawn inactive, so draw it
  // both ways here, then as it really is.
  SendMessage(p.parent, WM_NCACTIVATE, FALSE, 0);
  SendMessage(p.parent, WM_NCACTIVATE, TRUE, 0);
  SendMessage(p.parent, WM_NCACTIVATE, GetForegroundWindow() == p.parent, 0);
  const int gdi = CountGdiObjects(), windows = CountProcessWindows(),
            handles = CountKernelHandles();
  for (int i = 0; i < 200; ++i) cycle();
  const int gdiAfter = CountGdiObjects(), windowsAfter = CountProcessWindows(),
            handlesAfter = CountKernelHandles();

  stop = true;
  streaming.join();
  EXPECT_LT(100, blocks.load());
  EXPECT_EQ(gdi, gdiAfter);
  EXPECT_EQ(windows, windowsAfter);
  EXPECT_EQ(handles, handlesAfter);

  chain.Detach();
  p.Close();
  CoUninitialize();
}

}  // namespace
