// kv:Slider on real windows: where the thumb is drawn, the page step, dragging with the
// pointer hidden and re-centred at the screen edge, the wheel's time acceleration, the
// keys, double-click and ticks.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "controls/Slider.h"
#include "controls/SkinDraw.h"
#include "tests/controls/ControlHarness.h"

using harness::Note;
using harness::Notes;
using harness::PixelOf;
using harness::Point;

namespace {

// Drives slider windows with messages and checks the value, the notes the parent records, the
// pixels drawn and the pointer. The fixture gives each test a cleared shared parent, a hand-set
// wheel clock and a known pointer position, and afterwards undoes the clock and the capture.
// Mouse, key and wheel input goes through SendMessageA, so the slider has handled it before the
// next check. During a drag two inputs count separately: the coordinates in the message set the
// distance, while the real pointer position decides whether a screen edge was reached. Expected
// positions come from TrackPos or from literal tables.
const int kId = 4711;
const COLORREF kThumb = RGB(200, 100, 50);

// Set by hand in the wheel test, so the time between two notches is exact and does not depend on
// how fast the test runs.
LONG g_now;
LONG FakeClock() { return g_now; }

// The value the slider puts a value at, from the rounded proportional formula.
int TrackPos(int v, int minimum, int maximum, int travel) {
  // Adding half the span before dividing rounds to the nearest pixel: 50 in 0..100 over 131 gives
  // (6550 + 50) / 100 = 66. The travel is the track length less the thumb length. An empty range
  // gives 0 instead of dividing by zero.
  const int span = maximum - minimum;
  return span ? ((v - minimum) * travel + span / 2) / span : 0;
}

class SliderTest : public ::testing::Test {
protected:
  void SetUp() override {
    parent_.Clear();
    SetSliderWheelClock(FakeClock);
    // The slider looks at the real pointer on drag moves. The drag test never places the pointer
    // itself, so one left on a screen edge by an earlier test would make its moves be swallowed.
    SetCursorPos(600, 500);
    // Moving the pointer can queue a real WM_MOUSEMOVE. Left in the queue, it would be delivered
    // at a later pump and count as an extra drag move.
    harness::DropQueuedMouseMessages();
  }
  void TearDown() override {
    SetSliderWheelClock(nullptr);
    // A test that ends in the middle of a drag would otherwise leave the capture on its slider for
    // the next one.
    ReleaseCapture();
    harness::DropQueuedMouseMessages();
    parent_.Clear();
  }

  HWND MakeSlider(int x, int y, int w, int h, DWORD style, int minimum, int maximum) {
    HWND s = parent_.Create("kv:Slider", kId, x, y, w, h, style);
    SendMessageA(s, SLDM_SETRANGE, static_cast<WPARAM>(minimum), static_cast<LPARAM>(maximum));
    return s;
  }
  static int Value(HWND s) { return static_cast<int>(SendMessageA(s, SLDM_GETVALUE, 0, 0)); }
  static void SetValue(HWND s, int v) { SendMessageA(s, SLDM_SETVALUE, static_cast<WPARAM>(v), 1); }
  // A negative value is sign-extended into WPARAM, so the comparison holds only if the slider
  // widens its value the same way.
  static Note Changed(HWND s, int v) {
    return Note{SLDN_CHANGED, static_cast<WPARAM>(v), reinterpret_cast<LPARAM>(s)};
  }
  static Note Released(HWND s) { return Note{SLDN_RELEASED, 0, reinterpret_cast<LPARAM>(s)}; }
  static POINT Cursor() {
    POINT p;
    GetCursorPos(&p);
    return p;
  }

  harness::Parent& parent_ = harness::Parent::Shared();
};

TEST_F(SliderTest, ThumbDrawnAtItsRoundedPosition) {
  // 160 px, thumb 29: travel 131; vertical 152 px, thumb 13: travel 139.
  struct Case {
    const char* name;
    bool vertical;
    int minimum, maximum, value;
    int expectedEdge;  // horizontal: left column; vertical: top row
  } cases[] = {
      {"0..100 at 50", false, 0, 100, 50, 66},  // (50 x 131 + 50) / 100
      {"0..100 at 0", false, 0, 100, 0, 0},         {"0..100 at 100", false, 0, 100, 100, 131},
      {"-600..0 at -300", true, -600, 0, -300, 69},  // 152 - 13 - 70
      {"-600..0 at 0", true, -600, 0, 0, 0},        {"-600..0 at -600", true, -600, 0, -600, 139},
  };
  const std::vector<BYTE> wide = harness::SolidImage(29, 16, kThumb);
  const std::vector<BYTE> tall = harness::SolidImage(18, 13, kThumb);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND s = c.vertical ? MakeSlider(300, 40, 18, 152, SLDS_VERTICAL, c.minimum, c.maximum)
                        : MakeSlider(20, 30, 160, 20, 0, c.minimum, c.maximum);
    if (c.vertical) {
      SendMessageA(s, SLDM_SETTHUMBLENGTH, 13, 0);
      // The vertical case samples column 9 along the whole track. With the groove off, the pixels
      // beside the thumb are plain background. The horizontal case samples row 0, above the groove
      // rows, and needs no such step.
      SendMessageA(s, SLDM_SETGROOVE, 0, 0);
    }
    SendMessageA(s, SLDM_SETTHUMB, reinterpret_cast<WPARAM>(c.vertical ? tall.data() : wide.data()),
                 0);
    SetValue(s, c.value);
    InvalidateRect(s, nullptr, FALSE);  // the thumb shows from the next paint
    UpdateWindow(s);
    const int length = c.vertical ? 13 : 29;
    auto at = [&](int along) { return c.vertical ? PixelOf(s, 9, along) : PixelOf(s, along, 0); };
    // At position 0 there is no pixel before the thumb to look at. The check after the thumb is
    // skipped likewise when it ends flush with the track, as at 131 + 29 = 160.
    if (c.expectedEdge > 0) {
      EXPECT_EQ(at(c.expectedEdge - 1), harness::kBackground);
    }
    EXPECT_EQ(at(c.expectedEdge), kThumb);
    EXPECT_EQ(at(c.expectedEdge + length - 1), kThumb);
    if (c.expectedEdge + length < (c.vertical ? 152 : 160)) {
      EXPECT_EQ(at(c.expectedEdge + length), harness::kBackground);
    }
    DestroyWindow(s);
  }
}

TEST_F(SliderTest, ThumbTintFollowsFocusAndDisabledThumbIsFaded) {
  const std::vector<BYTE> thumb = harness::SolidImage(29, 16, kThumb);
  HWND s = MakeSlider(20, 30, 160, 20, 0, 0, 100);
  SendMessageA(s, SLDM_SETTHUMB, reinterpret_cast<WPARAM>(thumb.data()), 0);
  InvalidateRect(s, nullptr, FALSE);
  UpdateWindow(s);
  EXPECT_EQ(PixelOf(s, 5, 0), kThumb) << "idle tint 0";

  // No InvalidateRect follows here, unlike the other steps, so the new colour has to come without
  // the test asking for a repaint. The tinted channels are truncated, not rounded: 100 x 248 / 235
  // = 105.5 gives 105.
  SetFocus(s);
  // Default tint: red x 255/235, green x 248/235, blue x 120/235.
  EXPECT_EQ(PixelOf(s, 5, 0), RGB(217, 105, 25));

  EnableWindow(s, FALSE);
  InvalidateRect(s, nullptr, FALSE);
  UpdateWindow(s);
  // Fade 192 on an opaque pixel: weight 193 of the background.
  EXPECT_EQ(PixelOf(s, 5, 0), harness::Faded(kThumb, harness::kBackground, 192));
  EXPECT_EQ(PixelOf(s, 100, 6), RGB(0xA0, 0xA0, 0xA0)) << "disabled groove";
}

TEST_F(SliderTest, PageStepFromTheRangeWhenNoneIsSet) {
  struct Case {
    const char* name;
    bool vertical;
    int presetStep;
    int firstMinimum, firstMaximum;  // an earlier range, when not equal to the second
    int minimum, maximum;
    int expectedStep;
  } cases[] = {
      {"160 px, span 100", false, 0, 0, 0, 0, 100, 9},            // 1500 / 156
      {"vertical 152 px, span 600", true, 0, 0, 0, -600, 0, 60},  // 9000 / 148
      {"span 0 first gives 1", false, 0, 5, 5, 0, 100, 1},
      {"a set step is kept", false, 25, 0, 0, 0, 100, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Created directly and not through MakeSlider, which sends a range at once. The first range
    // fixes the step, so a preset step or an earlier range has to arrive before the real one.
    HWND s = c.vertical ? parent_.Create("kv:Slider", kId, 300, 40, 18, 152, SLDS_VERTICAL)
                        : parent_.Create("kv:Slider", kId, 20, 30, 160, 20);
    if (c.presetStep) SendMessageA(s, SLDM_SETPAGESTEP, static_cast<WPARAM>(c.presetStep), 0);
    if (c.firstMinimum != c.firstMaximum || c.firstMinimum != 0)
      SendMessageA(s, SLDM_SETRANGE, static_cast<WPARAM>(c.firstMinimum), c.firstMaximum);
    SendMessageA(s, SLDM_SETRANGE, static_cast<WPARAM>(c.minimum), c.maximum);
    // Starting from the minimum leaves room for the whole step, so the new value shows the step
    // without clamping.
    SetValue(s, c.minimum);
    SendMessageA(s, WM_KEYDOWN, VK_PRIOR, 0);
    EXPECT_EQ(Value(s), c.minimum + c.expectedStep);
    DestroyWindow(s);
  }
}

// A drag: press at a coordinate, moves to coordinates on the slider's axis, release.
TEST_F(SliderTest, DragFollowsThePointerOneUnitPerPixelOrQuadratically) {
  struct Case {
    const char* name;
    bool vertical, accelerated;
    int minimum, maximum, start;
    int press;
    std::vector<int> moves;   // coordinates on the axis
    std::vector<int> values;  // value after each move
  } cases[] = {
      {"linear", false, false, 0, 100, 50, 70, {71, 73, 70, 80}, {51, 53, 50, 60}},
      // 1 px -> 1, 2 px -> 3, -3 px -> -5, 10 px -> 51
      {"accelerated", false, true, 0, 1000, 500, 70, {71, 73, 70, 80}, {501, 504, 499, 550}},
      {"vertical grows upward", true, false, -600, 0, -300, 70, {65, 60, 62}, {-295, -290, -292}},
      {"beyond the maximum", false, false, 0, 100, 98, 70, {72, 80, 75}, {100, 100, 95}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND s = c.vertical ? MakeSlider(300, 40, 18, 152, SLDS_VERTICAL, c.minimum, c.maximum)
                        : MakeSlider(20, 30, 160, 20, 0, c.minimum, c.maximum);
    SendMessageA(s, SLDM_SETACCEL, c.accelerated ? 1 : 0, 0);
    SetValue(s, c.start);
    // Pumping before the clear delivers anything still queued from creating the slider, so the
    // notes compared below come from the drag alone.
    harness::Pump();
    Notes().clear();
    auto along = [&](int v) { return c.vertical ? Point(9, v) : Point(v, 10); };

    SendMessageA(s, WM_LBUTTONDOWN, MK_LBUTTON, along(c.press));
    EXPECT_EQ(IsSkinControlTracking(), 1);
    EXPECT_EQ(GetCapture(), s);
    EXPECT_TRUE(Notes().empty()) << "a press sends nothing";
    std::vector<Note> expected;
    for (size_t i = 0; i < c.moves.size(); ++i) {
      SendMessageA(s, WM_MOUSEMOVE, MK_LBUTTON, along(c.moves[i]));
      EXPECT_EQ(Value(s), c.values[i]) << "move " << i;
      // A note is expected for every move, even one that leaves the value where it was, such as
      // the second move at the maximum.
      expected.push_back(Changed(s, c.values[i]));
    }
    SendMessageA(s, WM_LBUTTONUP, 0, along(c.moves.back()));
    expected.push_back(Released(s));
    EXPECT_EQ(Notes(), expected);
    EXPECT_EQ(IsSkinControlTracking(), 0);
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(s);
  }
}

TEST_F(SliderTest, ReleasePutsThePointerOverTheThumbOrBackWhereThePressWas) {
  // Horizontal 0..100 from 50: thumb at 66, the press band is 66..91.
  HWND s = MakeSlider(20, 30, 160, 20, 0, 0, 100);
  SetValue(s, 50);
  harness::Pump();
  RECT r;
  GetWindowRect(s, &r);

  struct Case {
    const char* name;
    int press;
    bool moves;
  } cases[] = {
      {"on the thumb", 70, true}, {"beside the thumb", 10, true}, {"no movement", 70, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetValue(s, 50);
    Notes().clear();
    // The position at the time of the press is the one a drag begun beside the thumb must come
    // back to. The pointer is then moved to 700, 400, so a release that leaves it alone gives a
    // different result from one that restores it.
    SetCursorPos(600, 500);
    SendMessageA(s, WM_LBUTTONDOWN, MK_LBUTTON, Point(c.press, 10));
    SetCursorPos(700, 400);  // wherever the hidden pointer wanders meanwhile
    if (c.moves) SendMessageA(s, WM_MOUSEMOVE, MK_LBUTTON, Point(c.press + 20, 10));
    // The release lies 20 px from the press even in the case without a move. Its own coordinates
    // must not count as a drag: no note is sent and the pointer stays at 700, 400.
    SendMessageA(s, WM_LBUTTONUP, 0, Point(c.press + 20, 10));
    harness::DropQueuedMouseMessages();
    const POINT p = Cursor();
    if (!c.moves) {
      EXPECT_TRUE(Notes().empty());
      EXPECT_EQ(p.x, 700);
      EXPECT_EQ(p.y, 400);
    } else if (c.press == 70) {
      // The drag of 20 px takes 50 to 70, whose position is (70 x 131 + 50) / 100 = 92, so the
      // pointer lands 104 px from the slider's left edge.
      EXPECT_EQ(p.x, r.left + TrackPos(70, 0, 100, 131) + 12);
      EXPECT_EQ(p.y, (r.top + r.bottom) / 2 - 2);
    } else {
      EXPECT_EQ(p.x, 600);
      EXPECT_EQ(p.y, 500);
    }
  }

  // Vertical -600..0 from -300: thumb bottom at 82, the press band is 53..76.
  HWND v = MakeSlider(300, 40, 18, 152, SLDS_VERTICAL, -600, 0);
  SendMessageA(v, SLDM_SETTHUMBLENGTH, 13, 0);
  SetValue(v, -300);
  harness::Pump();
  GetWindowRect(v, &r);
  SendMessageA(v, WM_LBUTTONDOWN, MK_LBUTTON, Point(9, 60));
  SendMessageA(v, WM_MOUSEMOVE, MK_LBUTTON, Point(9, 10));  // up 50
  SendMessageA(v, WM_LBUTTONUP, 0, Point(9, 10));
  harness::DropQueuedMouseMessages();
  const POINT p = Cursor();
  EXPECT_EQ(p.x, (r.left + r.right) / 2 - 2);
  // Up 50 px takes -300 to -250, at position (350 x 139 + 300) / 600 = 81. Positions count from
  // the bottom, so the pointer is expected at 152 - 81 - 16 = 55 px below the slider's top.
  EXPECT_EQ(p.y, r.top + (152 - TrackPos(-250, -600, 0, 139)) - 16);
}

TEST_F(SliderTest, PointerAtTheScreenEdgeIsRecentredAndTheNextMoveSkipped) {
  RECT desktop;
  GetWindowRect(GetDesktopWindow(), &desktop);
  // The centre of the page (the slider's top-level window), not of the screen: the
  // pointer must land on a window of ours for the release to come back under Wine.
  const POINT centre = {harness::kParentX + harness::kParentW / 2,
                        harness::kParentY + harness::kParentH / 2};
  HWND s = MakeSlider(20, 30, 160, 20, 0, 0, 1000);
  struct Case {
    const char* name;
    POINT pointer;
    bool edge;
  } cases[] = {
      {"left edge", {desktop.left, 500}, true},
      {"right edge", {desktop.right - 1, 500}, true},
      {"top edge", {600, desktop.top}, true},
      {"bottom edge", {600, desktop.bottom - 1}, true},
      {"one pixel in, top left", {desktop.left + 1, desktop.top + 1}, false},
      {"one pixel in, bottom right", {desktop.right - 2, desktop.bottom - 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetValue(s, 500);
    SetCursorPos(600, 500);
    SendMessageA(s, WM_LBUTTONDOWN, MK_LBUTTON, Point(10, 10));
    Notes().clear();
    SetCursorPos(c.pointer.x, c.pointer.y);
    // The message says 10 px to the right in all cases, while the real pointer is where the case
    // put it. Off the edge this gives 510; on the edge the move is dropped and the pointer is
    // recentred.
    SendMessageA(s, WM_MOUSEMOVE, MK_LBUTTON, Point(20, 10));
    if (c.edge) {
      EXPECT_TRUE(Notes().empty());
      EXPECT_EQ(Value(s), 500);
      const POINT p = Cursor();
      EXPECT_EQ(p.x, centre.x);
      EXPECT_EQ(p.y, centre.y);
      SendMessageA(s, WM_MOUSEMOVE, MK_LBUTTON, Point(40, 10));  // the jump's own move
      EXPECT_TRUE(Notes().empty());
      EXPECT_EQ(Value(s), 500);
      // The skipped move changes no value but still becomes the new reference: 43 - 40 adds 3.
      // Measured from the press at 10, it would have added 33.
      SendMessageA(s, WM_MOUSEMOVE, MK_LBUTTON, Point(43, 10));
      EXPECT_EQ(Value(s), 503) << "measured from the skipped move";
    } else {
      EXPECT_EQ(Value(s), 510);
      const POINT p = Cursor();
      EXPECT_EQ(p.x, c.pointer.x);
      EXPECT_EQ(p.y, c.pointer.y);
    }
    SendMessageA(s, WM_LBUTTONUP, 0, Point(43, 10));
    harness::DropQueuedMouseMessages();
  }

  // A drag that lost the capture never moves the pointer.
  SetValue(s, 500);
  SetCursorPos(600, 500);
  SendMessageA(s, WM_LBUTTONDOWN, MK_LBUTTON, Point(10, 10));
  // Taking the capture away ends the drag from outside, without a button release.
  SetCapture(parent_.window());
  EXPECT_EQ(IsSkinControlTracking(), 0) << "losing the capture clears the flag";
  SetCursorPos(desktop.left, 500);
  SendMessageA(s, WM_MOUSEMOVE, MK_LBUTTON, Point(20, 10));
  EXPECT_EQ(Cursor().x, desktop.left);
  ReleaseCapture();
  SendMessageA(s, WM_LBUTTONUP, 0, Point(20, 10));
  harness::DropQueuedMouseMessages();
}

TEST_F(SliderTest, WheelStepGrowsWithNotchesAndSpeed) {
  HWND s = MakeSlider(20, 30, 160, 20, 0, 0, 10000);
  SetValue(s, 5000);
  // The order matters, since each dt runs from the step before. At 1600 the 100 ms since 1500 give
  // speed 500 / 100 = 5, while the 800 ms before the first 2500 give 0, raised to 1. The range up
  // to 10000 keeps the jump of -500 clear of the limits.
  struct Step {
    LONG time;
    short delta;
    int change;  // n x |n| x max(1, 500 / dt)
  } steps[] = {
      {1000, 120, 1},                     // after a long pause: speed 1
      {1500, 240, 4},                     // two notches after half a second
      {1600, 120, 5},                     // single notches 100 ms apart
      {1700, 120, 5},     {2500, 40, 1},  // less than a notch still moves one
      {2500, -120, -500},                 // no time between: dt counts as 1
      {3100, -40, -1},
  };
  int value = 5000;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.time);
    g_now = step.time;
    Notes().clear();
    // The wheel distance travels in the high word. The cast to WORD keeps the bits of a negative
    // delta, which is read back as a signed 16-bit number.
    SendMessageA(s, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(step.delta)), 0);
    value += step.change;
    EXPECT_EQ(Value(s), value);
    EXPECT_EQ(Notes(), (std::vector<Note>{Changed(s, value), Released(s)}));
  }

  // The wheel is ignored while a number field's inline editor is open.
  Notes().clear();
  // The parent's window stands in for an editor. The setting is not tied to this slider, so it is
  // cleared straight after the message, before the checks.
  SetOpenInlineEditor(parent_.window());
  g_now = 9000;
  SendMessageA(s, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  SetOpenInlineEditor(nullptr);
  EXPECT_EQ(Value(s), value);
  EXPECT_TRUE(Notes().empty());
}

TEST_F(SliderTest, KeysStepClampAndNotify) {
  HWND s = MakeSlider(20, 30, 160, 20, 0, 0, 100);
  SendMessageA(s, SLDM_SETPAGESTEP, 10, 0);
  struct Case {
    int start;
    UINT key;
    int expected;
    bool notifies;
  } cases[] = {
      {50, VK_PRIOR, 60, true}, {50, VK_NEXT, 40, true},   {95, VK_PRIOR, 100, true},
      {50, VK_END, 100, true},  {50, VK_HOME, 0, true},    {50, VK_UP, 51, true},
      {50, VK_RIGHT, 51, true}, {50, VK_LEFT, 49, true},   {50, VK_DOWN, 49, true},
      {0, VK_HOME, 0, false},   {100, VK_END, 100, false}, {0, VK_LEFT, 0, true},
      {0, VK_DOWN, 0, true},    {100, VK_UP, 100, true},   {50, 'A', 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << " from " << c.start);
    SetValue(s, c.start);
    Notes().clear();
    SendMessageA(s, WM_KEYDOWN, c.key, 0);
    EXPECT_EQ(Value(s), c.expected);
    if (c.notifies) {
      EXPECT_EQ(Notes(), (std::vector<Note>{Changed(s, c.expected), Released(s)}));
    } else {
      EXPECT_TRUE(Notes().empty());
    }
  }
}

TEST_F(SliderTest, DoubleClickNotifiesWithTheIdAndStartsNoDrag) {
  HWND s = MakeSlider(20, 30, 160, 20, 0, 0, 100);
  SetValue(s, 50);
  SendMessageA(s, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(70, 10));
  // The list is not cleared after SetValue, so this equality also requires that setting the value
  // sent no note.
  EXPECT_EQ(Notes(), (std::vector<Note>{{SLDN_DBLCLK, kId, reinterpret_cast<LPARAM>(s)}}));
  EXPECT_EQ(IsSkinControlTracking(), 0);
  Notes().clear();
  SendMessageA(s, WM_MOUSEMOVE, MK_LBUTTON, Point(90, 10));
  SendMessageA(s, WM_LBUTTONUP, 0, Point(90, 10));
  EXPECT_TRUE(Notes().empty());
  EXPECT_EQ(Value(s), 50);
}

// The first minor tick lies at minimum + interval + offset, and the later ones follow by the
// interval alone: 60, then 110. An offset of -50 brings the first one back to the minimum, so no
// minors are drawn, but both majors stay. Interval 0 removes the majors too.
TEST_F(SliderTest, TicksFromTheMinimumByTheIntervalAndOneAtTheMaximum) {
  // 0..120 on 160 px: tick x = 12 + pos(v), travel 131. Majors rows 10..15, minors 12..15.
  struct Case {
    const char* name;
    int interval, offset;
    std::vector<int> minors;  // the majors are 0 and 120 whenever there are ticks
  } cases[] = {
      {"interval 50", 50, 0, {50, 100}},
      {"offset 10 widens the first gap", 50, 10, {60, 110}},
      {"an offset that undoes the interval ends the row", 50, -50, {}},
      {"interval 0: none", 0, 0, {}},
  };
  const COLORREF major = RGB(0x50, 0x50, 0x50), minor = RGB(0x88, 0x88, 0x88);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND s = MakeSlider(20, 30, 160, 20, 0, 0, 120);
    SendMessageA(s, SLDM_SETTICKS, static_cast<WPARAM>(c.interval), 0);
    SendMessageA(s, SLDM_SETTICKOFFSET, static_cast<WPARAM>(c.offset), 0);
    InvalidateRect(s, nullptr, FALSE);
    UpdateWindow(s);
    // Indexed by pixel column: value 50 goes to 12 + (6550 + 60) / 120 = 67, and the maximum to 12
    // + 131 = 143. Comparing all 160 columns also catches a tick drawn where none belongs.
    std::vector<int> kind(160, 0);  // 0 none, 1 minor, 2 major
    for (int v : c.minors) kind[12 + TrackPos(v, 0, 120, 131)] = 1;
    if (c.interval) kind[12 + TrackPos(0, 0, 120, 131)] = kind[12 + TrackPos(120, 0, 120, 131)] = 2;
    for (int x = 0; x < 160; ++x) {
      SCOPED_TRACE(x);
      EXPECT_EQ(PixelOf(s, x, 10), kind[x] == 2 ? major : harness::kBackground);
      EXPECT_EQ(PixelOf(s, x, 15), kind[x] == 2   ? major
                                   : kind[x] == 1 ? minor
                                                  : harness::kBackground);
      EXPECT_EQ(PixelOf(s, x, 16), harness::kBackground) << "the end point is not drawn";
    }
    // Groove rows (20 - 4) / 2 - 2 and - 1, from x = 4 up to 155.
    EXPECT_EQ(PixelOf(s, 4, 6), RGB(0x20, 0x20, 0x20));
    EXPECT_EQ(PixelOf(s, 155, 7), RGB(0x20, 0x20, 0x20));
    EXPECT_EQ(PixelOf(s, 156, 7), harness::kBackground);
    EXPECT_EQ(PixelOf(s, 3, 6), harness::kBackground);
    DestroyWindow(s);
  }
}

}  // namespace
