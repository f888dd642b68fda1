// Drags that must end when the button comes up, however the release reaches us: a move
// that says the button is no longer down ends the drag of every control that tracks one.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "controls/Edit.h"
#include "controls/PushButton.h"
#include "controls/Slider.h"
#include "tests/controls/ControlHarness.h"

using harness::Note;
using harness::Notes;
using harness::Point;

namespace {

const int kId = 4712;

int Value(HWND s) { return static_cast<int>(SendMessageA(s, SLDM_GETVALUE, 0, 0)); }

class DragReleaseTest : public ::testing::Test {
protected:
  void SetUp() override {
    parent_.Clear();
    SetForegroundWindow(parent_.window());
    // The slider reads the real pointer and treats one at the screen's edge as a move to
    // re-centre, not a drag step; an earlier test may have left it there.
    RECT desktop = {};
    GetWindowRect(GetDesktopWindow(), &desktop);
    SetCursorPos((desktop.left + desktop.right) / 2, (desktop.top + desktop.bottom) / 2);
    harness::DropQueuedMouseMessages();
  }
  void TearDown() override {
    ReleaseCapture();
    harness::DropQueuedMouseMessages();
    parent_.Clear();
  }
  int Count(UINT message) const {
    int n = 0;
    for (const Note& note : Notes()) n += note.message == message;
    return n;
  }

  harness::Parent& parent_ = harness::Parent::Shared();
};

// For every control that tracks a drag: a move whose button state says the left button is up ends the drag as its release would, and the moves
// after it change nothing.
TEST_F(DragReleaseTest, MoveWithoutTheButtonEndsTheDragLikeARelease) {
  struct Case {
    const char* name;
    const char* cls;
    UINT released;  // the notification of a real release, 0 for none
  } const cases[] = {
      {"slider", "kv:Slider", SLDN_RELEASED},
      {"number field", "kv:Edit", 0},
      {"push button", "kv:PushButton", WM_COMMAND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND control = parent_.Create(c.cls, kId, 20, 30, 60, 20);
    if (std::string(c.cls) == "kv:Slider") {
      SendMessageA(control, SLDM_SETRANGE, 0, 1000);
      SendMessageA(control, SLDM_SETVALUE, 500, 1);
    }
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, Point(10, 10));
    SendMessageA(control, WM_MOUSEMOVE, MK_LBUTTON, Point(14, 10));
    ASSERT_EQ(control, GetCapture());
    ASSERT_EQ(1, IsSkinControlTracking());
    harness::Pump();
    Notes().clear();

    SendMessageA(control, WM_MOUSEMOVE, 0, Point(20, 10));
    harness::Pump();
    EXPECT_NE(control, GetCapture());
    EXPECT_EQ(0, IsSkinControlTracking());
    std::vector<Note> afterEnd = Notes();
    if (c.released != 0) {
      EXPECT_EQ(1, Count(c.released)) << "the release's notification";
    }
    if (std::string(c.cls) == "kv:Slider") {
      EXPECT_EQ(504, Value(control)) << "the move that ended the drag moved nothing";
    }
    if (std::string(c.cls) == "kv:Edit") {
      EXPECT_EQ(0, Count(EDTN_STEP)) << "the move that ended the drag stepped";
    }
    if (std::string(c.cls) == "kv:PushButton") {
      ASSERT_FALSE(afterEnd.empty());
      EXPECT_EQ(
          Note({WM_COMMAND, MAKEWPARAM(kId, BTNC_CLICKED), reinterpret_cast<LPARAM>(control)}),
          afterEnd.back())
          << "released over the button: a click";
    }

    Notes().clear();
    SendMessageA(control, WM_MOUSEMOVE, 0, Point(40, 10));
    SendMessageA(control, WM_MOUSEMOVE, MK_LBUTTON, Point(50, 10));  // a stray move of another drag
    harness::Pump();
    EXPECT_TRUE(Notes().empty()) << "moves after the end still reach the parent";
    if (std::string(c.cls) == "kv:Slider") {
      EXPECT_EQ(504, Value(control));
    }
    DestroyWindow(control);
    harness::DropQueuedMouseMessages();
  }
}

}  // namespace
