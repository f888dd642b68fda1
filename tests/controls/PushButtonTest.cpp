// kv:PushButton on real windows: the notification sequences of mouse, Space and
// double-click, BTNM_RELEASE after a menu took the release, when it repaints, and what
// it draws.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "controls/PushButton.h"
#include "controls/SkinDraw.h"
#include "resources/ResourceIds.h"
#include "tests/controls/ControlHarness.h"

using harness::Note;
using harness::Notes;
using harness::PixelOf;
using harness::Point;

namespace {

// Goes out as the low word of WM_COMMAND's wParam. Tests that need a second button use kId + 1 or
// kId + 2, so the senders can be told apart.
const int kId = 10110;
// The two faces are different flat colours, so a single pixel tells which image was drawn.
const COLORREF kFace = RGB(220, 210, 200);
const COLORREF kPressedFace = RGB(90, 80, 70);
// A colour that neither face contains. If it is still there after a message, nothing was painted
// over it.
const COLORREF kMarker = RGB(255, 0, 255);

// Fixture around one parent window that all the tests share, so it is cleared both before and
// after each test. The image buffers are members because BTNM_SETIMAGES is given bare pointers;
// this way they stay valid for the whole test.
class PushButtonTest : public ::testing::Test {
protected:
  PushButtonTest()
      : face_(harness::SolidImage(50, 21, kFace)),
        pressed_(harness::SolidImage(50, 21, kPressedFace)) {}
  void SetUp() override { parent_.Clear(); }
  // A test that stops in the middle of a press can leave the mouse captured. Capture is released
  // first so that it does not carry over into the next test.
  void TearDown() override {
    ReleaseCapture();
    harness::Pump();
    parent_.Clear();
  }

  // Makes a button of exactly 50 x 21, the size of the fixture's images, and lets its first paint
  // finish before the test looks at pixels. The image message carries no size, so tests with other
  // button sizes create their own window and images.
  HWND MakeButton(int id = kId, int x = 16, int y = 16, DWORD style = 0) {
    HWND b = parent_.Create("kv:PushButton", id, x, y, 50, 21, style);
    SendMessageA(b, BTNM_SETIMAGES, reinterpret_cast<WPARAM>(face_.data()),
                 reinterpret_cast<LPARAM>(pressed_.data()));
    InvalidateRect(b, nullptr, FALSE);
    harness::Pump();
    return b;
  }
  // Builds the WM_COMMAND the parent should have received: id in the low word, notification code
  // in the high word, button handle in lParam.
  static Note Command(HWND b, WORD code, int id = kId) {
    return Note{WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(b)};
  }
  // Row 1 lies above the caption and above the default tint area, both of which start at row 2, so
  // the pixel shows the bare face.
  static bool LooksPressed(HWND b) { return PixelOf(b, 10, 1) == kPressedFace; }

  harness::Parent& parent_ = harness::Parent::Shared();
  std::vector<BYTE> face_, pressed_;
};

// Input steps from which the cases below build their scripts; Send turns each one into a window
// message.
enum Event {
  kDown,
  kDblClk,
  kUp,
  kMoveIn,
  kMoveLeft,
  kMoveRight,
  kMoveAbove,
  kSpaceDown,
  kSpaceUp,
  kOtherKeyUp
};

// SendMessage returns only after the button has handled the input, so notes, capture and pixels
// can be checked right after each step. The message goes straight to the window, so outside
// positions arrive whether or not the button holds the capture.
void Send(HWND b, Event e) {
  switch (e) {
    case kDown: SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 5)); break;
    case kDblClk: SendMessageA(b, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(5, 5)); break;
    // The release is at (5, 5), inside the button, even after a move outside. The cases that leave
    // and then release expect no click, so the last move decides and not the position of the
    // release.
    case kUp: SendMessageA(b, WM_LBUTTONUP, 0, Point(5, 5)); break;
    // (49, 20) is the last pixel inside a 50 x 21 button. The outside moves use the first pixel
    // beyond an edge: x = -1, x = 50 or y = -1.
    case kMoveIn: SendMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, Point(49, 20)); break;
    case kMoveLeft: SendMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, Point(-1, 5)); break;
    case kMoveRight: SendMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, Point(50, 5)); break;
    case kMoveAbove: SendMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, Point(5, -1)); break;
    case kSpaceDown: SendMessageA(b, WM_KEYDOWN, VK_SPACE, 0); break;
    case kSpaceUp: SendMessageA(b, WM_KEYUP, VK_SPACE, 0); break;
    // Any key other than Space will do: its release must end a Space press without a click.
    case kOtherKeyUp: SendMessageA(b, WM_KEYUP, 'A', 0); break;
  }
}

// All rows run on the same button, so each script has to end with the button released, or the next
// row starts in the wrong state.
TEST_F(PushButtonTest, PressSequencesNotifyTheParent) {
  struct Case {
    const char* name;
    bool dblClickNotify;
    std::vector<Event> events;
    std::vector<WORD> codes;
    // Needs one entry for each event, since the loop indexes it with the event's number.
    std::vector<bool> pressedLook;  // after each event
  } cases[] = {
      {"press, leave, re-enter, release",
       false,
       {kDown, kMoveLeft, kMoveIn, kUp},
       {BTNC_PRESSED, BTNC_LEAVE, BTNC_REENTER, BTNC_CLICKED},
       {true, false, true, false}},
      {"press, leave to the right, release",
       false,
       {kDown, kMoveRight, kUp},
       {BTNC_PRESSED, BTNC_LEAVE},
       {true, false, false}},
      {"leaving above counts as outside",
       false,
       {kDown, kMoveAbove, kUp},
       {BTNC_PRESSED, BTNC_LEAVE},
       {true, false, false}},
      {"moves inside say nothing",
       false,
       {kDown, kMoveIn, kMoveIn, kUp},
       {BTNC_PRESSED, BTNC_CLICKED},
       {true, true, true, false}},
      {"Space down and up",
       false,
       {kSpaceDown, kSpaceUp},
       {BTNC_PRESSED, BTNC_CLICKED},
       {true, false}},
      {"Space repeats the press; moves do not count",
       false,
       {kSpaceDown, kSpaceDown, kMoveLeft, kSpaceUp},
       {BTNC_PRESSED, BTNC_PRESSED, BTNC_CLICKED},
       {true, true, true, false}},
      {"Space down, another key up",
       false,
       {kSpaceDown, kOtherKeyUp},
       {BTNC_PRESSED},
       {true, false}},
      {"double-click without notify",
       false,
       {kDown, kUp, kDblClk, kUp},
       {BTNC_PRESSED, BTNC_CLICKED, BTNC_PRESSED, BTNC_CLICKED},
       {true, false, true, false}},
      {"double-click with notify",
       true,
       {kDown, kUp, kDblClk, kUp},
       {BTNC_PRESSED, BTNC_CLICKED, BTNC_DBLCLK, BTNC_CLICKED},
       {true, false, true, false}},
  };
  HWND b = MakeButton();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for each row, on or off, because the button keeps the setting from the row before.
    SendMessageA(b, BTNM_ENABLEDBLCLK, c.dblClickNotify ? 1 : 0, 0);
    // Cleared after the set-up message, so that only the scripted events are counted.
    Notes().clear();
    for (size_t i = 0; i < c.events.size(); ++i) {
      Send(b, c.events[i]);
      EXPECT_EQ(LooksPressed(b), c.pressedLook[i]) << "after event " << i;
    }
    std::vector<Note> expected;
    for (WORD code : c.codes) expected.push_back(Command(b, code));
    // Compares the whole list, so a missing, extra or misplaced notification fails the row.
    EXPECT_EQ(Notes(), expected);
    // However the press ended, by click, by release outside or by another key, neither tracking
    // nor capture may remain.
    EXPECT_EQ(IsSkinControlTracking(), 0);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(PushButtonTest, TracksAndCapturesWhilePressed) {
  HWND b = MakeButton();
  Send(b, kDown);
  EXPECT_EQ(IsSkinControlTracking(), 1);
  EXPECT_EQ(GetCapture(), b);
  EXPECT_EQ(GetFocus(), b);
  Send(b, kUp);
  EXPECT_EQ(IsSkinControlTracking(), 0);

  // A right press asks the parent, whose answer is the button's.
  Notes().clear();
  EXPECT_EQ(SendMessageA(b, WM_RBUTTONDOWN, MK_RBUTTON, Point(7, 9)), harness::kRClickAnswer);
  // This note is not a WM_COMMAND: it has its own message number, the id alone as wParam and the
  // click position as lParam.
  EXPECT_EQ(Notes(), (std::vector<Note>{{BTNN_RCLICK, kId, Point(7, 9)}}));
}

// The messages queued for the two buttons, in order, mouse range only.
std::vector<Note> TakeQueuedMouse(HWND a, HWND b) {
  std::vector<Note> taken;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    // The note keeps the window handle in place of the message's own lParam, so the result shows
    // which button each message was meant for. These messages are taken without being dispatched;
    // the buttons never see them.
    if ((m.hwnd == a || m.hwnd == b) && m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST)
      taken.push_back(Note{m.message, m.wParam, reinterpret_cast<LPARAM>(m.hwnd)});
    else
      DispatchMessageA(&m);
  }
  return taken;
}

// Queues four mouse messages behind a held button, marked 1 to 4 in wParam, and then sends
// BTNM_RELEASE. Only 3, the press for this button, may disappear: the press for the other window,
// the move and the later release must survive in their order.
TEST_F(PushButtonTest, ReleaseBringsTheButtonUpAndDropsOneQueuedMouseButtonMessage) {
  HWND b = MakeButton();
  // Stands at x = 100, clear of the first button, which ends at x = 66.
  HWND other = MakeButton(kId + 1, 100, 16);
  struct Case {
    const char* name;
    bool leaveFirst;
    std::vector<WORD> codes;
  } cases[] = {
      {"still inside: a click", false, {BTNC_PRESSED, BTNC_CLICKED}},
      {"outside: no click", true, {BTNC_PRESSED, BTNC_LEAVE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Notes().clear();
    Send(b, kDown);
    if (c.leaveFirst) Send(b, kMoveRight);
    // What a popup menu leaves behind: a press for another window, a move, a press and
    // a release for this button.
    PostMessageA(other, WM_LBUTTONDOWN, 1, 0);
    PostMessageA(b, WM_MOUSEMOVE, 2, 0);
    PostMessageA(b, WM_LBUTTONDOWN, 3, 0);
    PostMessageA(b, WM_LBUTTONUP, 4, 0);
    SendMessageA(b, BTNM_RELEASE, 0, 0);
    EXPECT_FALSE(LooksPressed(b));
    EXPECT_EQ(IsSkinControlTracking(), 0);
    std::vector<Note> expected;
    for (WORD code : c.codes) expected.push_back(Command(b, code));
    EXPECT_EQ(Notes(), expected);
    const LPARAM bl = reinterpret_cast<LPARAM>(b);
    // Reading the queue also empties it, so the second row does not start with messages left by
    // the first.
    EXPECT_EQ(TakeQueuedMouse(b, other),
              (std::vector<Note>{{WM_LBUTTONDOWN, 1, reinterpret_cast<LPARAM>(other)},
                                 {WM_MOUSEMOVE, 2, bl},
                                 {WM_LBUTTONUP, 4, bl}}));
  }
}

// The steps build on each other: "the same caption" needs the "Undo" set before it, and the lit
// state starts at 0. Reordering them changes what is expected.
TEST_F(PushButtonTest, RepaintsOnlyWhenSomethingChanged) {
  HWND b = MakeButton();
  struct Step {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Two separate effects. A step can paint at once and still leave an update region, as a new
    // caption does, or only invalidate and paint later, as a new lit state does.
    bool repaintedAtOnce, invalidated;
  } steps[] = {
      {"a caption", WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Undo"), true, true},
      {"the same caption", WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Undo"), false, false},
      {"another caption", WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Redo"), true, true},
      {"same lit state", BTNM_SETCHECK, 0, 0, false, false},
      {"same lit state, repaint", BTNM_SETCHECK, 0, 1, true, true},
      {"new lit state", BTNM_SETCHECK, 1, 0, false, true},
      {"redraw later", BTNM_REDRAW, 0, 0, false, true},
      {"redraw now", BTNM_REDRAW, 0, 1, true, true},
  };
  int paints = 0, expectedPaints = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Removes the update region of the step before, which would otherwise be taken for this
    // step's.
    ValidateRect(b, nullptr);
    harness::MarkPixel(b, 25, 1, kMarker);  // a face pixel above the caption
    SendMessageA(b, step.message, step.wParam, step.lParam);
    const bool repainted = PixelOf(b, 25, 1) != kMarker;
    paints += repainted;
    expectedPaints += step.repaintedAtOnce;
    EXPECT_EQ(repainted, step.repaintedAtOnce);
    RECT dirty;
    // GetUpdateRect returns nonzero only when the update region is not empty; FALSE keeps it from
    // erasing the background.
    EXPECT_EQ(GetUpdateRect(b, &dirty, FALSE) != 0, step.invalidated);
  }
  EXPECT_EQ(paints, expectedPaints);
  char text[16] = {};
  GetWindowTextA(b, text, sizeof text);
  EXPECT_STREQ(text, "Redo");
  EXPECT_EQ(SendMessageA(b, BTNM_GETCHECK, 0, 0), 1);
}

TEST_F(PushButtonTest, DrawsLitDisabledAndFallbackFaces) {
  const DWORD tint = kDefaultTint;
  const COLORREF lit = harness::Tinted(kFace, tint);
  HWND b = MakeButton();
  SendMessageA(b, BTNM_SETCHECK, 1, 1);
  // Tint area 1: columns and rows 2 .. size - 2.
  EXPECT_EQ(PixelOf(b, 1, 10), kFace);
  // Both ends belong to the area: 50 - 2 = 48 is the last tinted column and 21 - 2 = 19 the last
  // tinted row.
  EXPECT_EQ(PixelOf(b, 2, 2), lit);
  EXPECT_EQ(PixelOf(b, 48, 19), lit);
  EXPECT_EQ(PixelOf(b, 49, 19), kFace);
  EXPECT_EQ(PixelOf(b, 48, 20), kFace);
  // Outer tint area: the same inset one pixel up and left.
  RECT none = {0, 0, 0, 0};
  // The 1 in lParam selects the outer tint area, now columns 1 to 47 and rows 1 to 18. The insets
  // themselves are zero.
  SendMessageA(b, BTNM_SETFOCUSINSETS, reinterpret_cast<WPARAM>(&none), 1);
  SendMessageA(b, BTNM_REDRAW, 0, 1);
  EXPECT_EQ(PixelOf(b, 1, 1), lit);
  EXPECT_EQ(PixelOf(b, 47, 18), lit);
  EXPECT_EQ(PixelOf(b, 48, 18), kFace);
  EXPECT_EQ(PixelOf(b, 0, 0), kFace);

  // Unlit first, so that the fade is measured on the plain face. Pixel (1, 1) was tinted a moment
  // ago.
  SendMessageA(b, BTNM_SETCHECK, 0, 1);
  EnableWindow(b, FALSE);
  SendMessageA(b, BTNM_REDRAW, 0, 1);
  EXPECT_EQ(PixelOf(b, 1, 1), harness::Faded(kFace, harness::kBackground, 160));

  // No images: a rectangle in the DC's default pen and brush.
  HWND bare = parent_.Create("kv:PushButton", kId + 2, 100, 60, 30, 21);
  SendMessageA(bare, BTNM_REDRAW, 0, 1);
  // A new DC has a black pen and a white brush, hence the black edge and the white inside.
  EXPECT_EQ(PixelOf(bare, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(PixelOf(bare, 10, 10), RGB(255, 255, 255));
}

TEST_F(PushButtonTest, CaptionTakesTheDisabledColour) {
  HWND b = MakeButton();
  SendMessageA(b, BTNM_SETTEXTCOLOR, RGB(200, 0, 0), 0);
  SetWindowTextA(b, "Bypass");
  // Counts exact matches inside the content area. Blended edge pixels of the letters do not count,
  // so the limit of 10 is kept low.
  auto count = [&](COLORREF c) {
    int n = 0;
    for (int y = 2; y < 19; ++y)
      for (int x = 2; x < 48; ++x) n += PixelOf(b, x, y) == c;
    return n;
  };
  EXPECT_GT(count(RGB(200, 0, 0)), 10);
  EnableWindow(b, FALSE);
  SendMessageA(b, BTNM_REDRAW, 0, 1);
  EXPECT_EQ(count(RGB(200, 0, 0)), 0);
  EXPECT_GT(count(RGB(0x80, 0x80, 0x80)), 10);
}

TEST_F(PushButtonTest, DropDownArrowAndFocusFrame) {
  // The setup-menu button: 15 x 21, arrow style, empty caption, focus insets (-2, 0, 0, 0).
  const std::vector<BYTE> small = harness::SolidImage(15, 21, kFace);
  // The button is 15 x 21, so it cannot use the fixture's images. One image serves for both
  // states, as nothing is pressed here.
  HWND b = parent_.Create("kv:PushButton", kId, 209, 16, 15, 21, BTNS_DROPDOWN);
  SendMessageA(b, BTNM_SETIMAGES, reinterpret_cast<WPARAM>(small.data()),
               reinterpret_cast<LPARAM>(small.data()));
  RECT insets = {-2, 0, 0, 0};
  SendMessageA(b, BTNM_SETFOCUSINSETS, reinterpret_cast<WPARAM>(&insets), 0);
  SetWindowTextA(b, "");
  SetFocus(b);
  const COLORREF arrow = RGB(0x40, 0x40, 0x40), frame = RGB(0x90, 0x90, 0x90);
  // Content 2..13 x 2..19, odd height: caption line at 4. Tip at (13 - 7, 4 + 8).
  for (int i = 0; i < 4; ++i) {
    // The arrow widens upwards from its tip: row 12 has only x = 6, row 9 has x = 3 to 9. The
    // pixels just left and right of each row must still be face.
    const int y = 12 - i;
    SCOPED_TRACE(y);
    EXPECT_EQ(PixelOf(b, 6 - i - 1, y), kFace);
    for (int x = 6 - i; x < 7 + i; ++x) EXPECT_EQ(PixelOf(b, x, y), arrow) << x;
    EXPECT_EQ(PixelOf(b, 7 + i, y), kFace);
  }
  EXPECT_EQ(PixelOf(b, 6, 13), kFace);
  // Focus frame: content inset by 1 = (3, 3, 12, 18), left moved by -2.
  EXPECT_EQ(PixelOf(b, 1, 3), frame);
  EXPECT_EQ(PixelOf(b, 11, 3), frame);
  EXPECT_EQ(PixelOf(b, 1, 17), frame);
  EXPECT_EQ(PixelOf(b, 11, 17), frame);
  EXPECT_EQ(PixelOf(b, 1, 10), frame);
  EXPECT_EQ(PixelOf(b, 11, 10), frame);
  // The frame's right and bottom are exclusive: columns 1 to 11 and rows 3 to 17 are the outermost
  // drawn, so the pixels one step further out stay face.
  EXPECT_EQ(PixelOf(b, 0, 3), kFace);
  EXPECT_EQ(PixelOf(b, 12, 10), kFace);
  EXPECT_EQ(PixelOf(b, 5, 18), kFace);
  EXPECT_EQ(PixelOf(b, 5, 2), kFace);

  // No redraw is requested here; losing the focus has to remove the frame by itself.
  SetFocus(parent_.window());
  EXPECT_EQ(PixelOf(b, 1, 3), kFace) << "the frame goes with the focus";
}

}  // namespace

namespace {

TEST_F(PushButtonTest, CycleGlyphRightOfTheCaptionLine) {
  // 76 x 21 with the cycle style: content 2..74 x 2..19, caption line at 4, so the
  // 7 x 11 glyph lands at (74 - 10, 4 + 1), its magenta drawn transparent.
  const std::vector<BYTE> face = harness::SolidImage(76, 21, kFace);
  HWND b = parent_.Create("kv:PushButton", kId, 69, 44, 76, 21, BTNS_CYCLE);
  SendMessageA(b, BTNM_SETIMAGES, reinterpret_cast<WPARAM>(face.data()), 0);
  SetWindowTextA(b, "");
  // The expected pixels come from the resource itself, so the glyph may be redrawn without
  // touching this test as long as it stays 7 x 11.
  HBITMAP glyph = LoadBitmapA(GetSkinInstance(), MAKEINTRESOURCEA(IDB_CYCLE_GLYPH));
  ASSERT_NE(glyph, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, glyph);
  int drawn = 0;
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 7; ++x) {
      const COLORREF g = GetPixel(dc, x, y);
      const bool key = g == RGB(255, 0, 255);
      drawn += !key;
      // Glyph pixel (0, 0) lands on button pixel (64, 5).
      EXPECT_EQ(PixelOf(b, 64 + x, 5 + y), key ? kFace : g) << x << "," << y;
    }
  }
  // A glyph of nothing but magenta would pass the comparison above without showing anything.
  EXPECT_GT(drawn, 0);
  // Columns 63 and 71 are the neighbours of the glyph's columns 64 to 70.
  EXPECT_EQ(PixelOf(b, 63, 10), kFace);
  EXPECT_EQ(PixelOf(b, 71, 10), kFace);
  // The bitmap has to leave the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(glyph);
}

}  // namespace
