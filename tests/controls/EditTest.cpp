// kv:Edit under real messages: steps posted to the parent, the drag axis, the wheel's
// speed, keys, and the inline editor's commit and cancel paths.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "controls/Edit.h"
#include "controls/SkinControls.h"
#include "tests/controls/ControlHarness.h"

namespace {

const int kFieldId = 10001;
const int kOtherId = 10011;

using harness::Point;

short StepOf(const harness::Note& n) { return static_cast<short>(HIWORD(n.wParam)); }

// The steps among the notices, checking that each came from the field.
std::vector<int> Steps(const std::vector<harness::Note>& notices, HWND field) {
  std::vector<int> steps;
  for (const harness::Note& n : notices) {
    EXPECT_EQ(static_cast<UINT>(EDTN_STEP), n.message);
    EXPECT_EQ(GetDlgCtrlID(field), LOWORD(n.wParam));
    EXPECT_EQ(reinterpret_cast<LPARAM>(field), n.lParam);
    steps.push_back(StepOf(n));
  }
  return steps;
}

class EditTest : public ::testing::Test {
protected:
  HWND NewField(DWORD style = 0x6, int id = kFieldId, int x = 10) {
    return parent.Create("kv:Edit", id, x, 10, 40, 21, style);
  }
  void Key(HWND window, WPARAM key) { SendMessageA(window, WM_KEYDOWN, key, 0); }
  void Type(HWND window, const char* text) {
    for (const char* p = text; *p; ++p) SendMessageA(window, WM_CHAR, static_cast<BYTE>(*p), 0);
  }
  void Wheel(HWND window, int delta) {
    SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))),
                 0);
  }
  // Opens the inline editor with Space and drops the zero step of the field's focus loss.
  HWND OpenEditor(HWND field) {
    SetFocus(field);
    parent.TakeNotes();  // the focus may have left another field
    Key(field, VK_SPACE);
    EXPECT_EQ(std::vector<int>{0}, Steps(parent.TakeNotes(), field));
    return GetOpenInlineEditor();
  }
  void SetUp() override { parent.Clear(); }
  void TearDown() override {
    SetEditWheelClock(nullptr);
    parent.Clear();
  }

  harness::Parent& parent = harness::Parent::Shared();
};

struct DragCase {
  const char* name;
  DWORD style;
  int squaredMessage;  // -1: not sent
  bool invert;
  POINT press;
  std::vector<POINT> moves;
  std::vector<int> steps;
};

TEST_F(EditTest, DragStepsFollowTheActiveAxis) {
  const DragCase cases[] = {
      // 10 right and 3 down stays horizontal: 10 squared; 1 right and 5 up switches to
      // vertical: 25; 10 right and 1 down switches back; no movement asks for a refresh;
      // 6 down switches to vertical again.
      {"squared",
       0x6,
       -1,
       false,
       {5, 5},
       {{15, 8}, {16, 3}, {26, 4}, {26, 4}, {26, 10}},
       {100, 25, 100, 0, -36}},
      {"linear style", 0x7, -1, false, {5, 5}, {{15, 8}, {16, 3}}, {10, 5}},
      {"squared by message", 0x7, 1, false, {5, 5}, {{15, 8}}, {100}},
      {"linear by message", 0x6, 0, false, {5, 5}, {{15, 8}}, {10}},
      {"inverted", 0x6, -1, true, {5, 5}, {{15, 8}, {16, 3}}, {-100, -25}},
      // One event of 200 px squares to 40000, beyond the 16-bit range.
      {"limit up", 0x6, -1, false, {0, 5}, {{200, 5}}, {32767}},
      {"limit down", 0x6, -1, false, {0, 5}, {{-200, 5}}, {-32768}},
      {"linear 200", 0x7, -1, false, {0, 5}, {{200, 5}}, {200}},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND field = NewField(c.style);
    if (c.squaredMessage >= 0) SendMessageA(field, EDTM_SETSQUARED, c.squaredMessage, 0);
    if (c.invert) SendMessageA(field, EDTM_SETOPTIONS, EDTO_INVERT, 0);
    SendMessageA(field, WM_LBUTTONDOWN, MK_LBUTTON, Point(c.press.x, c.press.y));
    EXPECT_TRUE(parent.TakeNotes().empty());  // a press asks for nothing
    for (const POINT& m : c.moves) SendMessageA(field, WM_MOUSEMOVE, MK_LBUTTON, Point(m.x, m.y));
    SendMessageA(field, WM_LBUTTONUP, 0, Point(c.moves.back().x, c.moves.back().y));
    EXPECT_EQ(c.steps, Steps(parent.TakeNotes(), field));
    DestroyWindow(field);
    parent.TakeNotes();
  }
}

TEST_F(EditTest, DragHoldsTheCaptureAndKeepsItsAxis) {
  HWND field = NewField();
  SendMessageA(field, WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 5));
  EXPECT_EQ(field, GetCapture());
  EXPECT_EQ(field, GetFocus());
  EXPECT_EQ(1, IsSkinControlTracking());
  SendMessageA(field, WM_MOUSEMOVE, MK_LBUTTON, Point(6, 0));  // 5 up: vertical
  SendMessageA(field, WM_LBUTTONUP, 0, Point(6, 0));
  EXPECT_EQ(nullptr, GetCapture());
  EXPECT_EQ(0, IsSkinControlTracking());
  SendMessageA(field, WM_MOUSEMOVE, 0, Point(20, 20));  // no drag: nothing
  EXPECT_EQ(std::vector<int>{25}, Steps(parent.TakeNotes(), field));

  // The next drag starts on the vertical axis: 3 right and 2 up takes the 2 (4 squared);
  // a drag that had reset to horizontal would take the 3.
  SendMessageA(field, WM_LBUTTONDOWN, MK_LBUTTON, Point(0, 0));
  SendMessageA(field, WM_MOUSEMOVE, MK_LBUTTON, Point(3, -2));
  SendMessageA(field, WM_LBUTTONUP, 0, Point(3, -2));
  EXPECT_EQ(std::vector<int>{4}, Steps(parent.TakeNotes(), field));
}

TEST_F(EditTest, FocusLossRefreshesAndEndsTheDrag) {
  HWND field = NewField();
  HWND other = NewField(0x6, kOtherId, 60);
  SendMessageA(field, WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 5));
  SetFocus(other);
  EXPECT_EQ(nullptr, GetCapture());
  EXPECT_EQ(0, IsSkinControlTracking());
  SendMessageA(field, WM_MOUSEMOVE, MK_LBUTTON, Point(30, 5));  // the drag is over
  EXPECT_EQ(std::vector<int>{0}, Steps(parent.TakeNotes(), field));
}

TEST_F(EditTest, KeysPostSteps) {
  HWND field = NewField();
  struct {
    WPARAM key;
    std::vector<int> steps;
  } const cases[] = {
      {VK_PRIOR, {10}}, {VK_NEXT, {-10}}, {VK_HOME, {-17504}}, {VK_END, {17504}}, {VK_LEFT, {-1}},
      {VK_DOWN, {-1}},  {VK_UP, {1}},     {VK_RIGHT, {1}},     {'A', {}},         {VK_RETURN, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Key(field, c.key);
    EXPECT_EQ(c.steps, Steps(parent.TakeNotes(), field));
  }
  EXPECT_EQ(DLGC_WANTARROWS, SendMessageA(field, WM_GETDLGCODE, 0, 0));
}

LONG g_now;
LONG TestClock() { return g_now; }

TEST_F(EditTest, WheelStepsFasterWhenTurnedQuickly) {
  SetEditWheelClock(TestClock);
  HWND field = NewField();
  HWND inverted = NewField(0x6, kOtherId, 60);
  SendMessageA(inverted, EDTM_SETOPTIONS, EDTO_INVERT, 0);
  struct {
    HWND window;
    LONG time;
    int delta;
    int step;  // n * |n| * max(1, 500 / max(1, dt))
  } const cases[] = {
      {field, 10000, 120, 1},                                // the first notch: long pause, speed 1
      {field, 10100, 120, 5},                                // 100 ms later: speed 5
      {field, 10200, 120, 5},   {field, 20000, 240, 4},      // two notches after a pause
      {field, 30000, 40, 1},                                 // less than a notch counts as one
      {field, 40000, -40, -1},  {field, 40000, 120, 500},    // the same millisecond counts as 1 ms
      {field, 50000, -360, -9}, {inverted, 60000, 120, -1},  // inverted reverses the wheel
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    g_now = c.time;
    Wheel(c.window, c.delta);
    EXPECT_EQ(std::vector<int>{c.step}, Steps(parent.TakeNotes(), c.window));
  }
}

TEST_F(EditTest, InlineEditorCommitSendsChangeThenZeroStep) {
  HWND field = NewField();
  SetWindowTextA(field, "1.0");
  HWND editor = OpenEditor(field);
  ASSERT_NE(nullptr, editor);
  EXPECT_EQ(field, GetParent(editor));
  EXPECT_EQ(kInlineEditorId, GetDlgCtrlID(editor));
  // The EDIT control keeps WS_BORDER and ES_AUTOHSCROLL to itself.
  const DWORD style = static_cast<DWORD>(GetWindowLongA(editor, GWL_STYLE));
  EXPECT_EQ(static_cast<DWORD>(ES_MULTILINE | ES_RIGHT), style & (ES_MULTILINE | ES_RIGHT));
  EXPECT_EQ(editor, GetFocus());
  RECT r;
  GetWindowRect(editor, &r);
  MapWindowPoints(nullptr, field, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(2, r.left);
  EXPECT_EQ(2, r.top);
  EXPECT_EQ(38, r.right);
  EXPECT_EQ(19, r.bottom);
  char text[32];
  GetWindowTextA(editor, text, sizeof text);
  EXPECT_STREQ("1.0", text);

  Type(editor, "4.5");  // replaces the selected text
  Key(editor, VK_RETURN);
  const std::vector<harness::Note> notices = parent.TakeNotes();
  ASSERT_EQ(2u, notices.size());
  EXPECT_EQ(static_cast<UINT>(WM_COMMAND), notices[0].message);
  EXPECT_EQ(MAKEWPARAM(kFieldId, EN_CHANGE), notices[0].wParam);
  EXPECT_EQ(reinterpret_cast<LPARAM>(field), notices[0].lParam);
  EXPECT_EQ("4.5", notices[0].senderText);  // the field holds the text by then
  EXPECT_EQ(static_cast<UINT>(EDTN_STEP), notices[1].message);
  EXPECT_EQ(MAKEWPARAM(kFieldId, 0), notices[1].wParam);
  EXPECT_EQ(reinterpret_cast<LPARAM>(field), notices[1].lParam);
  EXPECT_FALSE(IsWindow(editor));
  EXPECT_EQ(nullptr, GetOpenInlineEditor());
}

TEST_F(EditTest, InlineEditorClosesWithoutCommit) {
  HWND field = NewField();
  HWND other = NewField(0x6, kOtherId, 60);
  struct {
    const char* name;
    void (*close)(HWND editor, HWND other);
  } const cases[] = {
      {"escape", [](HWND editor, HWND) { SendMessageA(editor, WM_KEYDOWN, VK_ESCAPE, 0); }},
      {"focus elsewhere", [](HWND, HWND elsewhere) { SetFocus(elsewhere); }},
      {"closed by the page", [](HWND, HWND) { CloseInlineEditor(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetWindowTextA(field, "1.0");
    HWND editor = OpenEditor(field);
    ASSERT_NE(nullptr, editor);
    Type(editor, "9");
    c.close(editor, other);
    EXPECT_TRUE(parent.TakeNotes().empty());
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(nullptr, GetOpenInlineEditor());
    char text[32];
    GetWindowTextA(field, text, sizeof text);
    EXPECT_STREQ("1.0", text);
  }
}

TEST_F(EditTest, SecondInlineEditorReplacesTheFirst) {
  HWND field = NewField();
  HWND other = NewField(0x6, kOtherId, 60);
  HWND first = OpenEditor(field);
  SendMessageA(other, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(5, 5));
  HWND second = GetOpenInlineEditor();
  EXPECT_FALSE(IsWindow(first));
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(other, GetParent(second));
  EXPECT_TRUE(parent.TakeNotes().empty());

  // The editor dies with its field; the process no longer counts it as open.
  DestroyWindow(other);
  EXPECT_FALSE(IsWindow(second));
  EXPECT_EQ(nullptr, GetOpenInlineEditor());
}

TEST_F(EditTest, WheelIsIgnoredWhileAnInlineEditorIsOpen) {
  SetEditWheelClock(TestClock);
  g_now = 100000;  // long after the fields' last (never) wheel message: speed 1
  HWND field = NewField();
  HWND other = NewField(0x6, kOtherId, 60);
  ASSERT_NE(nullptr, OpenEditor(field));
  Wheel(field, 120);
  Wheel(other, -120);
  EXPECT_TRUE(parent.TakeNotes().empty());
  CloseInlineEditor();
  Wheel(other, -120);
  EXPECT_EQ(std::vector<int>{-1}, Steps(parent.TakeNotes(), other));
}

TEST_F(EditTest, SameTextDoesNotRepaint) {
  HWND field = NewField();
  SetWindowTextA(field, "440");
  ValidateRect(field, nullptr);
  SetWindowTextA(field, "440");
  EXPECT_FALSE(GetUpdateRect(field, nullptr, FALSE));
  SetWindowTextA(field, "441");
  EXPECT_TRUE(GetUpdateRect(field, nullptr, FALSE));
  char text[32];
  GetWindowTextA(field, text, sizeof text);
  EXPECT_STREQ("441", text);
}

}  // namespace

namespace {

// The text sits in (3, 4, 35, 18) of a 40 x 21 field: right-aligned it ends before
// x = 35 (its relief one pixel further); the focus frame is inset by 2.
TEST_F(EditTest, PaintPlacesTextFrameAndColours) {
  const COLORREF page = RGB(250, 250, 250);
  parent.FillBackground(page);
  HWND focused = NewField(0x86);
  HWND disabled = NewField(0x86, kOtherId, 60);
  SetWindowTextA(focused, "888");
  SetWindowTextA(disabled, "888");
  EnableWindow(disabled, FALSE);
  SetFocus(focused);
  UpdateWindow(disabled);
  struct {
    HWND field;
    COLORREF text;
    bool frame;
  } const cases[] = {{focused, RGB(0x40, 0x41, 0x45), true},
                     {disabled, RGB(0x90, 0x90, 0x90), false}};
  for (const auto& c : cases) {
    int w = 0, h = 0;
    const std::vector<COLORREF> pixels = harness::ReadWindowPixels(c.field, &w, &h);
    ASSERT_EQ(40, w);
    ASSERT_EQ(21, h);
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (pixels[y * w + x] != c.text) continue;
        if (x < left) left = x;
        if (x > right) right = x;
        if (y < top) top = y;
        if (y > bottom) bottom = y;
      }
    }
    EXPECT_GE(left, 3);
    EXPECT_LT(right, 35);
    EXPECT_GE(right, 30);  // right-aligned
    EXPECT_GE(top, 4);
    EXPECT_LT(bottom, 18);
    EXPECT_EQ(page, pixels[0]);
    EXPECT_EQ(c.frame ? RGB(0xE1, 0, 0) : page, pixels[2 * w + 2]);
    EXPECT_EQ(c.frame ? RGB(0xC8, 0, 0) : page, pixels[18 * w + 37]);
  }
}

}  // namespace
