// The page's commands through real clicks on its buttons: undo, setups and their
// menu, mode cycling, bypass, reset and help.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ResourceIds.h"
#include "controls/Slider.h"
#include "engine/ParamTable.h"
#include "tests/support/PageHarness.h"
#include "tests/support/Server.h"
#include "tests/support/HrCheck.h"

namespace {

// The tests press the page's buttons and compare what its texts and sliders show with what the
// engine holds. The fixture opens a page, ticks it once and closes it again before COM is shut
// down. Undo swaps the current values with those saved before the last step, so the expected
// results depend on the order of clicks within a test. Menus and message boxes keep their caller
// waiting, so a helper thread is started before the click that opens one, reads and closes it, and
// is joined before the test looks at what was collected.
class CommandTest : public ::testing::Test {
protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(p.Open());
    p.Tick();  // the first tick fills the undo block and the other setup
  }
  void TearDown() override {
    p.Close();
    CoUninitialize();
  }
  ParamBlock Live() const {
    // Zeroed first, so that bytes GetAllParams might leave alone, such as padding, are equal in
    // any two blocks that SameBlock compares with memcmp.
    ParamBlock b = {};
    p.engine->GetAllParams(&b);
    return b;
  }
  void MoveSlider(int id, int value) const {
    // Sends the page the message a slider sends its parent, with the value in WPARAM and the
    // control's handle in LPARAM, so a change needs no pointer input.
    SendMessageA(p.window, SLDN_CHANGED, static_cast<WPARAM>(value),
                 reinterpret_cast<LPARAM>(p.Control(id)));
  }
  PageUnderTest p;
};

bool SameBlock(const ParamBlock& a, const ParamBlock& b) { return memcmp(&a, &b, sizeof(a)) == 0; }

TEST_F(CommandTest, FreshPageUndoAndSwitchShowTheOpeningValues) {
  const ParamBlock opening = Live();
  // Nothing has changed yet, so the undo block must already hold the opening values; an unfilled
  // one would overwrite the parameters here.
  p.ClickButton(IDC_UNDO);
  EXPECT_TRUE(SameBlock(opening, Live()));
  p.ClickButton(IDC_SETUP);
  EXPECT_EQ("Setup B", p.Text(IDC_SETUP));
  EXPECT_TRUE(SameBlock(opening, Live()));
  EXPECT_EQ("50", p.Text(IDC_WAH_FIELD));
}

TEST_F(CommandTest, SetupsKeepTheirValuesAndTheSwitchIsAnUndoStep) {
  MoveSlider(IDC_WAH_SLIDER, 70);
  EXPECT_EQ("70", p.Text(IDC_WAH_FIELD));
  p.ClickButton(IDC_SETUP);
  EXPECT_EQ("50", p.Text(IDC_WAH_FIELD));
  EXPECT_EQ(50, p.SliderValue(IDC_WAH_SLIDER));
  p.ClickButton(IDC_SETUP);
  EXPECT_EQ("Setup A", p.Text(IDC_SETUP));
  EXPECT_EQ("70", p.Text(IDC_WAH_FIELD));
  // The second switch saved what was current before it, B with 50. Undo therefore shows 50 and not
  // the 70 that was typed into A.
  p.ClickButton(IDC_UNDO);
  EXPECT_EQ("50", p.Text(IDC_WAH_FIELD));
}

TEST_F(CommandTest, ModeButtonCyclesAndEachPressIsOneUndoStep) {
  // Starting from Manual, three presses pass through each mode once and end on Manual again. Undo
  // then goes back by one press, to Triggered, not to the start of the cycle.
  p.SetParam(kParamMode, kModeManual);
  p.RefreshAll();
  const char* expected[] = {"Auto Wah", "Triggered", "Manual"};
  for (const char* name : expected) {
    p.ClickButton(IDC_MODE);
    EXPECT_EQ(name, p.Text(IDC_MODE));
  }
  p.ClickButton(IDC_UNDO);
  EXPECT_EQ("Triggered", p.Text(IDC_MODE));
  EXPECT_TRUE(IsWindowEnabled(p.Control(IDC_ATTACK_FIELD)));
  p.ClickButton(IDC_UNDO);  // a second Undo undoes the first
  EXPECT_EQ("Manual", p.Text(IDC_MODE));
}

TEST_F(CommandTest, BypassTogglesItsLightAndIsNotUndone) {
  p.ClickButton(IDC_BYPASS);
  EXPECT_TRUE(p.Lit(IDC_BYPASS));
  EXPECT_TRUE(p.engine->GetBypass());
  p.ClickButton(IDC_BYPASS);
  EXPECT_FALSE(p.Lit(IDC_BYPASS));
  EXPECT_FALSE(p.engine->GetBypass());
  // Leaves bypass on before Undo, so an Undo that also restored the bypass state would turn the
  // light off and be noticed.
  p.ClickButton(IDC_BYPASS);
  p.ClickButton(IDC_UNDO);
  EXPECT_TRUE(p.Lit(IDC_BYPASS));
  EXPECT_TRUE(p.engine->GetBypass());
}

TEST_F(CommandTest, ResetThenUndoRestoresEveryParameter) {
  // Each value differs from its initial one, so a parameter that Reset or Undo missed shows up.
  // They are the engine's integers: the 90 at index 6 is the high Q that appears as "9.0" below.
  const int changed[kParamCount] = {2, 10, 300, 20, 40, 3000, 90, 50, 200, 900, 1500, -500, 30, 40};
  for (int i = 0; i < kParamCount; ++i) p.SetParam(i, changed[i]);
  p.RefreshAll();
  p.ClickButton(IDC_RESET);
  ParamBlock initial = {};
  InitialParamBlock(&initial);
  EXPECT_TRUE(SameBlock(initial, Live()));
  EXPECT_EQ("Auto Wah", p.Text(IDC_MODE));
  p.ClickButton(IDC_UNDO);
  for (int i = 0; i < kParamCount; ++i) EXPECT_EQ(changed[i], p.Param(i)) << kParams[i].label;
  EXPECT_EQ("Triggered", p.Text(IDC_MODE));
  EXPECT_EQ("9.0", p.Text(IDC_HIGHQ_FIELD));
}

// The open popup menu of this process: its texts and radio marks are read, then the
// item at position is chosen with the keys (-1: the menu is dismissed).
struct MenuChooser {
  std::vector<std::string> texts;
  std::vector<bool> checked;
  std::thread worker;
  // Set only after texts and checked are filled. It stays false if no menu appeared, so tests
  // assert it before they index the vectors.
  std::atomic<bool> seen{false};

  void Start(int position) {
    worker = std::thread([this, position] {
      HWND menuWindow = nullptr;
      // Up to 300 tries 10 ms apart give the menu about three seconds to appear. A window that
      // exists but is not yet visible counts as not found.
      for (int i = 0; i < 300 && !menuWindow; ++i) {
        menuWindow = FindWindowA("#32768", nullptr);
        if (!menuWindow || !IsWindowVisible(menuWindow)) menuWindow = nullptr, Sleep(10);
      }
      if (!menuWindow) return;
      // The menu window hands out its own HMENU, so the items are read as they stand on the
      // screen, without knowing how the page built them.
      HMENU menu = reinterpret_cast<HMENU>(SendMessageA(menuWindow, MN_GETHMENU, 0, 0));
      for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[64] = "";
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof(text), MF_BYPOSITION);
        texts.push_back(text);
        checked.push_back((GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) !=
                          0);
      }
      seen = true;
      if (position < 0) {
        PostMessageA(menuWindow, WM_KEYDOWN, VK_ESCAPE, 0);
        return;
      }
      // Down first selects position 0; the separator at 2 is skipped.
      const int downs = position < 2 ? position + 1 : position;
      // For position 3 three presses select 0, 1 and 3; for position 0 a single press is enough.
      // The keys are posted, so they queue up for the menu's own message loop in order, with
      // Return last.
      for (int i = 0; i < downs; ++i) PostMessageA(menuWindow, WM_KEYDOWN, VK_DOWN, 0);
      PostMessageA(menuWindow, WM_KEYDOWN, VK_RETURN, 0);
    });
  }
  void Join() {
    // A std::thread destroyed while still joinable ends the process, so a started chooser must be
    // joined before it goes out of scope.
    if (worker.joinable()) worker.join();
  }
};

void OpenSetupMenu(const PageUnderTest& p, int position, MenuChooser* chooser) {
  // The worker has to be running first: the button-down message below does not return until the
  // menu is closed, and only the worker closes it.
  chooser->Start(position);
  HWND arrow = p.Control(IDC_SETUP_MENU);
  SendMessageA(arrow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));  // runs the menu
  chooser->Join();
  SendMessageA(arrow, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

TEST_F(CommandTest, SetupMenuCopiesToTheOtherSetupAndNamesItByTheActiveOne) {
  MoveSlider(IDC_WAH_SLIDER, 70);
  MenuChooser a;
  OpenSetupMenu(p, 3, &a);  // "Copy to B"
  ASSERT_TRUE(a.seen);
  const std::vector<std::string> inA = {"Setup A", "Setup B", "", "Copy to B", "Copy from B"};
  EXPECT_EQ(inA, a.texts);
  EXPECT_TRUE(a.checked[0]);
  EXPECT_FALSE(a.checked[1]);
  EXPECT_EQ("70", p.Text(IDC_WAH_FIELD));

  // The copy left A active with its 70, so B's values can be seen only after switching to it.
  p.ClickButton(IDC_SETUP);
  EXPECT_EQ("70", p.Text(IDC_WAH_FIELD));  // B holds A's values now

  MenuChooser b;
  // Dismissing the menu must change nothing: the button still reads "Setup B" afterwards.
  OpenSetupMenu(p, -1, &b);
  ASSERT_TRUE(b.seen);
  const std::vector<std::string> inB = {"Setup A", "Setup B", "", "Copy to A", "Copy from A"};
  EXPECT_EQ(inB, b.texts);
  EXPECT_FALSE(b.checked[0]);
  EXPECT_TRUE(b.checked[1]);
  EXPECT_EQ("Setup B", p.Text(IDC_SETUP));

  MenuChooser choose;
  OpenSetupMenu(p, 0, &choose);  // "Setup A"
  EXPECT_EQ("Setup A", p.Text(IDC_SETUP));
  EXPECT_EQ(0, p.engine->GetSetup());
}

// --- Help --------------------------------------------------------------------------

std::string HelpPath() {
  const std::string dll = ServerPath();
  // The + 1 keeps the backslash. If the path had none, npos + 1 wraps to 0 and the bare file name
  // is left, which the test's check for "\\VelunorkvWahwah.chm" rejects.
  return dll.substr(0, dll.find_last_of('\\') + 1) + "VelunorkvWahwah.chm";
}

// Reads and closes the next message box of this process titled "Error".
struct MessageBoxReader {
  std::string text;
  std::thread worker;
  std::atomic<bool> stop{false};
  void Start() {
    worker = std::thread([this] {
      // Looks for about five seconds, 500 times 10 ms, unless stop is set earlier.
      for (int i = 0; i < 500 && !stop; ++i) {
        HWND box = FindWindowA("#32770", "Error");
        if (box && IsWindowVisible(box)) {
          char buffer[512] = "";
          GetDlgItemTextA(box, 0xFFFF, buffer, sizeof(buffer));
          text = buffer;
          // Posted rather than sent, so the worker can finish without waiting for the box to
          // close.
          PostMessageA(box, WM_COMMAND, IDOK, 0);
          return;
        }
        Sleep(10);
      }
    });
  }
  void Join(bool stopNow = false) {
    // With stopNow false the join waits for a box to be read or the search to run out. With true,
    // a search that has found nothing ends at its next check, which suits a test that expects no
    // box.
    stop = stopNow;
    if (worker.joinable()) worker.join();
  }
};

TEST_F(CommandTest, HelpOpensTheFileBesideTheModuleOrWarnsNamingIt) {
  const std::string path = HelpPath();
  ASSERT_NE(std::string::npos, path.find("\\VelunorkvWahwah.chm")) << path;
  // Put the built file aside (or the fixture in place) for the two halves of the test.
  const std::string aside = path + ".aside";
  // Remembered for the whole test, because it decides both where the second half gets its help
  // file and whether one has to be put back at the end.
  const bool hadFile = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (hadFile) {
    ASSERT_TRUE(MoveFileA(path.c_str(), aside.c_str()));
  }

  MessageBoxReader reader;
  reader.Start();
  p.ClickButton(IDC_HELP_BUTTON);
  reader.Join();
  EXPECT_EQ("Unable to open the Velunor:kv Wahwah help file:\n" + path, reader.text);

  const std::string fixture = ExeFolder() + "\\editor_help_fixture.chm";
  ASSERT_TRUE(CopyFileA(hadFile ? aside.c_str() : fixture.c_str(), path.c_str(), FALSE)) << fixture;
  const int windowsBefore = CountProcessWindows();
  // This reader runs during the successful call too, so an unexpected warning is closed and its
  // text reported instead of holding up the test.
  MessageBoxReader none;
  none.Start();
  EXPECT_HR(S_OK, p.page->Help(nullptr));
  PumpMessages(200);
  HWND help = WaitForWindow("HH Parent", nullptr, 3000);
  EXPECT_TRUE(help);
  EXPECT_GT(CountProcessWindows(), windowsBefore);
  if (help) SendMessageA(help, WM_CLOSE, 0, 0);
  none.Join(true);
  EXPECT_EQ("", none.text);

  // The copy must go first, since MoveFileA does not replace an existing file.
  DeleteFileA(path.c_str());
  if (hadFile) MoveFileA(aside.c_str(), path.c_str());
}

}  // namespace
