// The Preset Manager on a real dialog: the tree, the buttons and the context
// menu, the ways out with and without saving, and the system's file dialogs.
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>

#include <string>
#include <vector>

#include "presets/PresetManager.h"
#include "presets/PresetMenu.h"
#include "presets/PresetTree.h"
#include "resources/ResourceIds.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/presets/PresetUiSupport.h"

namespace {

using Lines = std::vector<std::string>;

// The driver finds the dialog by this title, so a change of the caption makes each test that opens
// the Manager fail at its first step.
const char kTitle[] = "kv:Wahwah Preset Manager";
const char kRoot[] = "Available kv:Wahwah presets";
const char kSaveQuestion[] = "Save changes before exiting the Preset Manager?";

// Six presets are loaded and written to the preset file, and the tests work the real dialog
// through a driver. What a body sees goes into local variables, and the expectations are checked
// after the dialog has closed. The bank Funk is spelled in two ways on purpose.
class PresetManagerTest : public PresetUiTest {
protected:
  PresetManagerTest() {
    // Given unsorted; in the sorted list they are Deep, Fast, Slow, Warm, Air and Talk, and the
    // numbers of the Preset sections in the tests below follow that order. Slow is an old record
    // with thirteen values.
    Load({{"Slow", "Funk", "1,60,500,50,0,3000,50,0,120,200,300,-200,120", 2},
          {"Fast", "Funk", "2,40,600,30,-20,2500,20,-30,90,100,500,-300,60,70", 3},
          {"Deep", "funk", "0,35,400,60,0,2500,40,0,120,200,300,-200,120,100", 3},
          {"Warm", "Soul", "0,20,300,40,0,2000,30,0,120,200,300,-200,120,100", 3},
          {"Talk", "", "1,50,784,74,-11,2020,25,-20,120,200,300,-200,120,100", 3},
          {"Air", "", "2,10,200,20,0,1000,20,0,120,200,300,-200,120,100", 3}});
    // Taken after loading, so that a test can show byte for byte that the file was not touched.
    original = ReadBytes(path);
  }

  // Runs the Manager while body works it; body must close it. Returns its result.
  int Open(std::function<void(UiDriver&, HWND dialog, HWND tree)> body) {
    // Stays at -1 if the Manager never returns a result; 0 means closed without choosing a preset,
    // other values are the id of the chosen one.
    int result = -1;
    const std::string failure = Drive([&] { result = ShowPresetManager(store); },
                                      [&](UiDriver& ui) {
                                        HWND dialog = ui.Dialog(kTitle);
                                        // Without a dialog there is nothing to work; the failure
                                        // shows in the text that Drive returns.
                                        if (!dialog) return;
                                        body(ui, dialog, GetDlgItem(dialog, IDC_PRESET_TREE));
                                        // Waits for the close that the body started, so a body
                                        // that leaves the dialog open fails here.
                                        ui.Gone(dialog);
                                      });
    EXPECT_EQ("", failure);
    return result;
  }
  // The texts come in the order in which the messages appeared, so comparing the whole list also
  // proves that no other question was asked.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const RecordedMessage& m : messages.messages) texts.push_back(m.text);
    return texts;
  }

  std::string original;
};

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

TEST_F(PresetManagerTest, TheTreeGroupsBanksWithoutLetterCaseAndCancelLeavesAllAsItWas) {
  // The current preset is the one selected when the Manager opens, which the asterisk in the tree
  // lines shows.
  store.SetCurrentPreset(IdOf("Fast"));
  Lines lines;
  char title[128] = {};
  bool icon = false, subclassed = false;
  int images = 0;
  struct Data {
    LPARAM data;
    int image, selected;
  } root = {}, bank = {}, preset = {};
  // The tree and its items are destroyed with the dialog, so everything is read in the body and
  // compared afterwards.
  const int result = Open([&](UiDriver& ui, HWND dialog, HWND tree) {
    lines = TreeLines(tree);
    GetWindowTextA(dialog, title, sizeof title);
    icon = SendMessageA(dialog, WM_GETICON, ICON_SMALL, 0) != 0;
    // The tree carries this property while its window procedure is replaced.
    subclassed = GetPropA(tree, "oldproc") != nullptr;
    images = ImageList_GetImageCount(TreeView_GetImageList(tree, TVSIL_NORMAL));
    const auto read = [&](HTREEITEM item, Data& out) {
      TVITEMA query = {};
      // The control fills in only the fields named in the mask.
      query.mask = TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
      query.hItem = item;
      TreeView_GetItem(tree, &query);
      out = {query.lParam, query.iImage, query.iSelectedImage};
    };
    read(ui.Item(tree, ""), root);
    // The node is called "funk" and not "Funk" because Deep, the first preset of the bank in
    // sorted order, spells it so.
    read(ui.Item(tree, "funk"), bank);
    read(ui.Item(tree, "Talk"), preset);
    ui.Click(dialog, IDC_PRESET_CANCEL);
  });
  EXPECT_EQ(0, result);
  EXPECT_STREQ(kTitle, title);
  EXPECT_TRUE(icon);
  EXPECT_TRUE(subclassed);
  EXPECT_EQ(4, images);
  // Funk and funk share the node named as the first of them in the sorted list.
  EXPECT_EQ((Lines{kRoot, "  funk", "    Deep", "    Fast *", "    Slow", "  Soul", "    Warm",
                   "  Air", "  Talk"}),
            lines);
  // The item data tells the kinds apart: fixed values for the root and the banks, the preset's id
  // for a preset. Image 0 is the root, 1 a preset, 2 a bank and 3 a selected bank.
  EXPECT_EQ(kPresetTreeRootData, root.data);
  EXPECT_EQ(0, root.image);
  EXPECT_EQ(0, root.selected);
  EXPECT_EQ(kPresetTreeBankData, bank.data);
  EXPECT_EQ(2, bank.image);
  EXPECT_EQ(3, bank.selected);
  EXPECT_EQ(IdOf("Talk"), preset.data);
  EXPECT_EQ(1, preset.image);
  EXPECT_EQ(1, preset.selected);
  EXPECT_TRUE(messages.messages.empty()) << "Cancel asks nothing";
  EXPECT_EQ(original, ReadBytes(path));
  // The store must forget both windows on closing; a Manager window left behind would make the
  // next one refuse to open.
  EXPECT_EQ(nullptr, store.ManagerWindow());
  EXPECT_EQ(nullptr, store.TreeWindow());
}

// Update needs a single preset and Rename a preset or a bank. Delete and Export also work on the
// root, where they mean the whole list, and Add and Import do not depend on the selection.
TEST_F(PresetManagerTest, ButtonStatesFollowTheSelection) {
  struct Case {
    const char* item;
    bool update, rename, remove, exporting;
  } cases[] = {
      {"", false, false, true, true},
      {"funk", false, true, true, true},
      {"funk/Slow", true, true, true, true},
  };
  std::vector<std::string> wrong;
  Open([&](UiDriver& ui, HWND dialog, HWND tree) {
    for (const Case& c : cases) {
      ui.Select(tree, ui.Item(tree, c.item));
      if (Enabled(dialog, IDC_PRESET_UPDATE) != c.update ||
          Enabled(dialog, IDC_PRESET_RENAME) != c.rename ||
          Enabled(dialog, IDC_PRESET_DELETE) != c.remove ||
          Enabled(dialog, IDC_PRESET_EXPORT) != c.exporting || !Enabled(dialog, IDC_PRESET_ADD) ||
          !Enabled(dialog, IDC_PRESET_IMPORT))
        wrong.push_back(c.item);
    }
    ui.Click(dialog, IDC_PRESET_CANCEL);
  });
  // The message is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(wrong.empty()) << wrong.front();
}

// Every way out that throws the edits away: the list and the file as before.
TEST_F(PresetManagerTest, DeletingEverythingThenCancelOrNoKeepsListAndFile) {
  struct Case {
    const char* how;
    // The command that closes the dialog, or -1 to send WM_CLOSE as the close box does.
    int closeCommand;
    std::deque<int> answers;  // the delete question, then the save question
  } cases[] = {
      {"Cancel button", IDC_PRESET_CANCEL, {IDYES}},
      {"Escape answered No", IDCANCEL, {IDYES, IDNO}},
      {"close box answered Cancel, then No", -1, {IDYES, IDCANCEL, IDNO}},
  };
  for (const Case& c : cases) {
    messages.messages.clear();
    messages.answers = c.answers;
    Lines emptied;
    // Starts as true because only the close box case looks at the dialog after a refused close.
    bool keptOpen = true;
    Open([&](UiDriver& ui, HWND dialog, HWND tree) {
      ui.Select(tree, ui.Item(tree, ""));
      ui.Press(dialog, IDC_PRESET_DELETE);
      emptied = TreeLines(tree);
      if (c.closeCommand >= 0) {
        ui.Click(dialog, c.closeCommand);
        return;
      }
      // Sent, not posted, so the question has been answered by the time the next line looks at the
      // dialog. The second WM_CLOSE is posted and ends it.
      SendMessageA(dialog, WM_CLOSE, 0, 0);  // answered Cancel: stays
      keptOpen = IsWindowVisible(dialog) != FALSE;
      PostMessageA(dialog, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ((Lines{kRoot + std::string(" *")}), emptied) << c.how;
    EXPECT_TRUE(keptOpen) << c.how;
    // The six presets had gone from the list too, not just from the tree, so leaving without
    // saving has to put them back.
    EXPECT_EQ(6, store.Presets().Count()) << c.how;
    EXPECT_EQ(original, ReadBytes(path)) << c.how;
    ASSERT_FALSE(messages.messages.empty());
    EXPECT_EQ("Are you sure you want to delete ALL the kv:Wahwah banks and presets?",
              messages.messages[0].text);
    // Each answer was used once: one message for the Cancel button, two for Escape and three for
    // the close box. The Cancel button throws the changes away without a question.
    EXPECT_EQ(c.answers.size(), messages.messages.size()) << c.how;
    if (messages.messages.size() > 1) {
      EXPECT_EQ(kSaveQuestion, messages.messages[1].text);
      EXPECT_EQ(UINT(MB_ICONQUESTION | MB_YESNOCANCEL), messages.messages[1].flags);
    }
  }
}

// Selecting another preset is not a change, so Escape closes the dialog without the save question.
TEST_F(PresetManagerTest, EscapeWithoutChangesAsksNothing) {
  Open([&](UiDriver& ui, HWND dialog, HWND tree) {
    ui.Select(tree, ui.Item(tree, "Soul/Warm"));
    ui.Click(dialog, IDCANCEL);
  });
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(original, ReadBytes(path));
}

// Update stores the engine's current values, not those of the preset. The tempo set here turns up
// as the ninth value, 200, and the old record with thirteen values becomes version 3 with
// fourteen.
TEST_F(PresetManagerTest, UpdateThenEscapeAnsweredYesSavesFourteenValues) {
  engine.SetTempo(200, TRUE);
  messages.answers = {IDYES, IDYES};
  Open([&](UiDriver& ui, HWND dialog, HWND tree) {
    ui.Select(tree, ui.Item(tree, "funk/Slow"));
    ui.Press(dialog, IDC_PRESET_UPDATE);
    ui.Click(dialog, IDCANCEL);
  });
  EXPECT_EQ((Lines{"Would you like to update the stored parameters for\nthe \"Slow\" preset with "
                   "the current settings?",
                   kSaveQuestion}),
            Texts());
  // Slow is third in the sorted list, after Deep and Fast.
  EXPECT_EQ("Slow", ProfileValue(path, "Preset3", "Name"));
  EXPECT_EQ("3", ProfileValue(path, "Preset3", "Version"));
  EXPECT_EQ("1,50,784,74,-11,2020,25,-20,200,200,300,-200,120,100",
            ProfileValue(path, "Preset3", "Data"));
}

// The Yes answers delete Air, Warm and the bank funk; the No is for Talk. The dialog is left with
// Cancel, so the file must not change.
TEST_F(PresetManagerTest, DeletingPresetsAndBanks) {
  messages.answers = {IDYES, IDYES, IDYES, IDNO};
  Lines afterSibling, afterLast, afterBank;
  bool rootKept = false, rootSelected = false;
  Open([&](UiDriver& ui, HWND dialog, HWND tree) {
    // A rebuilt tree has a new root item, so the same handle after the first delete shows that the
    // tree was kept.
    HTREEITEM root = ui.Item(tree, "");
    // Air has a next sibling: only its item goes, the tree is not rebuilt.
    ui.Select(tree, ui.Item(tree, "Air"));
    ui.Press(dialog, IDC_PRESET_DELETE);
    afterSibling = TreeLines(tree);
    rootKept = TreeView_GetRoot(tree) == root;
    // Warm is the last of Soul: the rebuild drops the bank; the Delete key works.
    ui.Select(tree, ui.Item(tree, "Soul/Warm"));
    PostMessageA(tree, WM_KEYDOWN, VK_DELETE, 0);
    // The key is only posted, so the test waits for its effect. Six lines are the root, funk with
    // three presets, and Talk; with Warm and its bank there were eight.
    ui.WaitFor([&] { return TreeLines(tree).size() == 6; }, "the Delete key's delete");
    afterLast = TreeLines(tree);
    // A bank takes every preset of either spelling.
    ui.Select(tree, ui.Item(tree, "funk"));
    ui.Press(dialog, IDC_PRESET_DELETE);
    afterBank = TreeLines(tree);
    // With the whole bank gone the selection falls back to the root.
    rootSelected = TreeView_GetSelection(tree) == TreeView_GetRoot(tree);
    ui.Select(tree, ui.Item(tree, "Talk"));
    ui.Press(dialog, IDC_PRESET_DELETE);  // answered No
    ui.Click(dialog, IDC_PRESET_CANCEL);
  });
  EXPECT_EQ((Lines{kRoot, "  funk", "    Deep", "    Fast", "    Slow", "  Soul", "    Warm",
                   "  Talk *"}),
            afterSibling);
  EXPECT_TRUE(rootKept);
  EXPECT_EQ(
      (Lines{kRoot + std::string(" *"), "  funk", "    Deep", "    Fast", "    Slow", "  Talk"}),
      afterLast);
  EXPECT_EQ((Lines{kRoot + std::string(" *"), "  Talk"}), afterBank);
  EXPECT_TRUE(rootSelected);
  EXPECT_EQ((Lines{"Do you want to delete the kv:Wahwah preset \"Air\"?",
                   "Do you want to delete the kv:Wahwah preset \"Warm\"?",
                   "Do you want to delete the kv:Wahwah preset bank \"funk\"?\nAll presets "
                   "contained in this bank will be lost.",
                   "Do you want to delete the kv:Wahwah preset \"Talk\"?"}),
            Texts());
  EXPECT_EQ(original, ReadBytes(path));
}

}  // namespace

namespace {

// Giving a bank the name of another joins the two: the three presets of funk move in with Warm,
// sorted by name. The new name is written to each preset, including the ones that spelled the old
// bank differently.
TEST_F(PresetManagerTest, RenamingABankOntoAnotherMergesThemAndAPresetTakesItsName) {
  messages.answers = {IDOK, IDYES};  // the empty-name error, the save question
  Lines merged, renamed;
  char bankTitle[128] = {}, bankField[128] = {}, presetTitle[128] = {};
  bool stayedOpen = false;
  Open([&](UiDriver& ui, HWND dialog, HWND tree) {
    ui.Select(tree, ui.Item(tree, "funk"));
    ui.Click(dialog, IDC_PRESET_RENAME);
    HWND rename = ui.Dialog("Rename kv:Wahwah bank");
    // Returning here leaves the Manager open, which Open then reports as a failure.
    if (!rename) return;
    GetWindowTextA(rename, bankTitle, sizeof bankTitle);
    // The field starts with the present name, so a user can edit it rather than type it anew.
    GetDlgItemTextA(rename, IDC_PRESET_NAME, bankField, sizeof bankField);
    ui.SetText(rename, IDC_PRESET_NAME, "Soul");
    ui.Press(rename, IDOK);
    ui.Gone(rename);
    merged = TreeLines(tree);

    ui.Select(tree, ui.Item(tree, "Talk"));
    ui.Click(dialog, IDC_PRESET_RENAME);
    rename = ui.Dialog("Rename kv:Wahwah preset");
    if (!rename) return;
    GetDlgItemTextA(rename, IDC_PRESET_NAME, presetTitle, sizeof presetTitle);
    ui.SetText(rename, IDC_PRESET_NAME, "");
    // The error message takes the first answer, IDOK, and the rename dialog must remain for
    // another try.
    ui.Press(rename, IDOK);  // refused: stays open
    stayedOpen = IsWindowVisible(rename) != FALSE;
    ui.SetText(rename, IDC_PRESET_NAME, "Bark");
    ui.Press(rename, IDOK);
    ui.Gone(rename);
    renamed = TreeLines(tree);
    ui.Click(dialog, IDCANCEL);  // save question: Yes
  });
  EXPECT_STREQ("funk", bankField);
  EXPECT_STREQ("Talk", presetTitle);
  EXPECT_EQ((Lines{kRoot + std::string(" *"), "  Soul", "    Deep", "    Fast", "    Slow",
                   "    Warm", "  Air", "  Talk"}),
            merged);
  EXPECT_EQ(
      (Lines{kRoot, "  Soul", "    Deep", "    Fast", "    Slow", "    Warm", "  Air", "  Bark *"}),
      renamed);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ((Lines{"Unable to rename preset because you did not specify any name.", kSaveQuestion}),
            Texts());
  // Deep, Fast, Slow and Warm are the first four presets of the saved list; Air and Bark follow
  // without a bank.
  for (int n = 1; n <= 4; ++n)
    EXPECT_EQ("Soul", ProfileValue(path, ("Preset" + std::to_string(n)).c_str(), "Bank")) << n;
  EXPECT_EQ("Bark", ProfileValue(path, "Preset6", "Name"));
}

// The context menu after a right-click on the item: what it offers and the moves.
TEST_F(PresetManagerTest, TheMoveSubmenuOffersTheOtherBanksAndMoves) {
  Lines forRoot, forRootPreset, forBanked, bankMenu, afterToRoot, afterToBank, afterNewBank;
  std::string newBankTitle;
  bool newBankStayed = false;
  messages.answers = {IDOK, IDNO};  // the empty-name error, the save question
  // Right-clicks the item and returns the window of the menu that opens. The caller has to close
  // that menu or choose from it before going on.
  const auto open = [](UiDriver& ui, HWND tree, HTREEITEM item) {
    ui.RightClick(tree, item);
    return ui.Menu();
  };
  Open([&](UiDriver& ui, HWND dialog, HWND tree) {
    HWND menu = open(ui, tree, ui.Item(tree, ""));
    // The tilde marks disabled entries. The root offers no Move submenu, since there is no single
    // preset to move.
    if (menu) forRoot = UiDriver::Items(UiDriver::MenuOf(menu));
    ui.EscapeMenu(menu);

    menu = open(ui, tree, ui.Item(tree, "Talk"));
    HWND move = ui.OpenSubmenu(menu, "Move Preset");
    if (move) forRootPreset = UiDriver::Items(UiDriver::MenuOf(move));
    // The submenu is closed before the menu that opened it.
    ui.EscapeMenu(move);
    ui.EscapeMenu(menu);

    menu = open(ui, tree, ui.Item(tree, "funk/Slow"));
    if (menu) bankMenu = UiDriver::Items(UiDriver::MenuOf(menu));
    move = ui.OpenSubmenu(menu, "Move Preset");
    if (move) forBanked = UiDriver::Items(UiDriver::MenuOf(move));
    // The move is made once the menu has returned: wait for the tree to change,
    // then for the dialog to be done with the rebuild before reading it.
    Lines before = TreeLines(tree);
    // Slow is in a bank, so "to Root" is on offer; Talk above, already at the root, did not have
    // it. The preset's own bank is missing from the list as well.
    ui.Choose(move, kPresetCmdToRoot);
    ui.WaitFor([&] { return TreeLines(tree) != before; }, "the move to the root");
    ui.Settle(tree);
    afterToRoot = TreeLines(tree);

    menu = open(ui, tree, ui.Item(tree, "Slow"));
    before = TreeLines(tree);
    ui.Choose(ui.OpenSubmenu(menu, "Move Preset"),
              IdOf("Warm"));  // Soul's first preset names the bank
    ui.WaitFor([&] { return TreeLines(tree) != before; }, "the move to Soul");
    ui.Settle(tree);
    afterToBank = TreeLines(tree);

    menu = open(ui, tree, ui.Item(tree, "Soul/Slow"));
    before = TreeLines(tree);
    ui.Choose(ui.OpenSubmenu(menu, "Move Preset"), kPresetCmdToNewBank);
    // The dialog names the preset it is about to move, so the title also proves that the right one
    // was picked.
    HWND named = ui.Dialog("Move preset \"Slow\" to new bank");
    if (named) {
      ui.Press(named, IDOK);  // no name: refused
      // An empty bank name would mean the root, so it is refused with an error and the dialog
      // stays open.
      newBankStayed = IsWindowVisible(named) != FALSE;
      ui.SetText(named, IDC_PRESET_BANK, "Blues");
      ui.Press(named, IDOK);
      ui.Gone(named);
      // The dialog has gone before the move is made.
      ui.WaitFor([&] { return TreeLines(tree) != before; }, "the move to Blues");
      ui.Settle(tree);
    }
    afterNewBank = TreeLines(tree);
    ui.Click(dialog, IDCANCEL);  // save question: No
  });
  EXPECT_EQ((Lines{"Add...", "~Update...", "~Rename...", "Delete"}), forRoot);
  EXPECT_EQ((Lines{"Add...", "Update...", "Rename...", "Delete", "-", "Move Preset>"}), bankMenu);
  EXPECT_EQ((Lines{"to New Bank...", "-", "funk", "Soul"}), forRootPreset);
  EXPECT_EQ((Lines{"to Root", "to New Bank...", "-", "Soul"}), forBanked);
  // Slow is sorted in between Air and Talk and stays selected after the move, as it does in the
  // two moves that follow.
  EXPECT_EQ((Lines{kRoot, "  funk", "    Deep", "    Fast", "  Soul", "    Warm", "  Air",
                   "  Slow *", "  Talk"}),
            afterToRoot);
  EXPECT_EQ((Lines{kRoot, "  funk", "    Deep", "    Fast", "  Soul", "    Slow *", "    Warm",
                   "  Air", "  Talk"}),
            afterToBank);
  EXPECT_TRUE(newBankStayed);
  EXPECT_EQ((Lines{kRoot, "  Blues", "    Slow *", "  funk", "    Deep", "    Fast", "  Soul",
                   "    Warm", "  Air", "  Talk"}),
            afterNewBank);
  EXPECT_EQ((Lines{"Unable to move preset to new bank because no bank name was specified.",
                   kSaveQuestion}),
            Texts());
  EXPECT_EQ(original, ReadBytes(path));
  // The bank is back in the preset's own spelling, "Funk", although the tree node reads "funk".
  EXPECT_STREQ("Funk", store.FindPresetByName("Slow")->bank) << "No restored the list";
}

// The menu entries carry the same command ids as the buttons, so one command serves both.
TEST_F(PresetManagerTest, TheContextMenuCommandsActAsTheButtons) {
  messages.answers = {IDNO};
  Open([&](UiDriver& ui, HWND dialog, HWND tree) {
    ui.RightClick(tree, ui.Item(tree, "Air"));
    ui.Choose(ui.Menu(), IDC_PRESET_DELETE);
    // The right-click must select the item, or Delete would act on whatever was selected before.
    // The answer is No, so Air still exists to compare with. The item is looked up on each try,
    // but not after the driver has failed.
    ui.WaitFor([&] { return !ui.Failed() && TreeView_GetSelection(tree) == ui.Item(tree, "Air"); },
               "the right-click's selection");
    ui.Click(dialog, IDC_PRESET_CANCEL);
  });
  EXPECT_EQ((Lines{"Do you want to delete the kv:Wahwah preset \"Air\"?"}), Texts());
}

// The Manager is opened from the preset menu here, which applies the preset that the Manager
// returns. Double-clicking a bank merely opens or closes its node, and the dialog stays.
TEST_F(PresetManagerTest, DoubleClickingAPresetClosesAndTheMenuAppliesIt) {
  bool expanded = false, collapsed = false;
  bool applied = false;
  const std::string failure =
      Drive([&] { applied = ShowPresetMenu(store, page.Window(), page.Button(), &engine); },
            [&](UiDriver& ui) {
              ui.Choose(ui.Menu(), IDM_PRESET_MANAGER);
              HWND dialog = ui.Dialog(kTitle);
              if (!dialog) return;
              HWND tree = GetDlgItem(dialog, IDC_PRESET_TREE);
              HTREEITEM bank = ui.Item(tree, "funk");
              const auto isExpanded = [&] {
                // The state is masked again because the result can hold other bits besides the one
                // asked for.
                return (TreeView_GetItemState(tree, bank, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
              };
              ui.DoubleClick(tree, bank);
              ui.WaitFor([&] { return isExpanded(); }, "the bank to expand");
              expanded = isExpanded();
              ui.DoubleClick(tree, bank);
              ui.WaitFor([&] { return !isExpanded(); }, "the bank to collapse");
              collapsed = !isExpanded() && IsWindowVisible(dialog);
              ui.DoubleClick(tree, ui.Item(tree, "Air"));  // expands nothing; closes
              ui.Gone(dialog);
            });
  EXPECT_EQ("", failure);
  EXPECT_TRUE(expanded);
  EXPECT_TRUE(collapsed);
  EXPECT_TRUE(applied);
  EXPECT_EQ(IdOf("Air"), store.GetCurrentPreset());
  // Air's data begins with 2 and 10, so the engine now runs with its values.
  EXPECT_EQ(2, engine.Values().v[0]);
  EXPECT_EQ(10, engine.Values().v[1]);
  EXPECT_TRUE(messages.messages.empty());
}

// The first answer confirms the delete; Cancel then keeps the dialog open and No closes it. No
// discards the edits but not the choice: the Manager still returns the preset that was
// double-clicked.
TEST_F(PresetManagerTest, DoubleClickAfterChangesAsksAndNoStillApplies) {
  messages.answers = {IDYES, IDCANCEL, IDNO};
  // Taken before the list changes. The restored list must give Talk the same id, or the returned
  // one would point to another preset.
  const int talk = IdOf("Talk");
  bool stayed = false;
  const int result = Open([&](UiDriver& ui, HWND dialog, HWND tree) {
    ui.Select(tree, ui.Item(tree, "Air"));
    ui.Press(dialog, IDC_PRESET_DELETE);
    HTREEITEM item = ui.Item(tree, "Talk");
    ui.DoubleClick(tree, item);  // answered Cancel
    ui.Settle(tree);
    stayed = IsWindowVisible(dialog) != FALSE;
    ui.DoubleClick(tree, item);  // answered No
  });
  EXPECT_TRUE(stayed);
  EXPECT_EQ(talk, result);
  EXPECT_EQ(6, store.Presets().Count());
  EXPECT_EQ(original, ReadBytes(path));
  EXPECT_EQ(
      (Lines{"Do you want to delete the kv:Wahwah preset \"Air\"?", kSaveQuestion, kSaveQuestion}),
      Texts());
}

TEST_F(PresetManagerTest, AddFromTheManagerSelectsTheNewPresetAndOnlyOneManagerOpens) {
  int second = -1;
  Lines lines;
  messages.answers = {IDYES};
  Open([&](UiDriver& ui, HWND dialog, HWND tree) {
    // Called while the first Manager is open, it must return 0 at once; a second modal dialog
    // would hold the driver up here.
    second = ShowPresetManager(store);  // the store's Manager is open: nothing
    ui.Click(dialog, IDC_PRESET_ADD);
    HWND add = ui.Dialog("Add kv:Wahwah preset");
    ui.SetText(add, IDC_PRESET_NAME, "Bright");
    ui.SetText(add, IDC_PRESET_BANK, "Soul");
    ui.Press(add, IDOK);
    ui.Gone(add);
    // The new preset is sorted into its bank and selected.
    lines = TreeLines(tree);
    ui.Click(dialog, IDCANCEL);  // save question: Yes
  });
  EXPECT_EQ(0, second);
  EXPECT_EQ((Lines{kRoot, "  funk", "    Deep", "    Fast", "    Slow", "  Soul", "    Bright *",
                   "    Warm", "  Air", "  Talk"}),
            lines);
  EXPECT_EQ((Lines{kSaveQuestion}), Texts());
  // Bright follows Deep, Fast and Slow and stands before Warm, which makes it the fourth section.
  EXPECT_EQ("Bright", ProfileValue(path, "Preset4", "Name"));
  // Adding a preset also makes it the current one.
  EXPECT_EQ(IdOf("Bright"), store.GetCurrentPreset());
}

}  // namespace

namespace {

std::string FolderShown(HWND fileDialog) {
  char folder[MAX_PATH] = {};
  // The message passes a plain pointer that Windows does not carry over to another process, so the
  // file dialog has to belong to this one. On failure the zeroed buffer gives an empty string.
  SendMessageA(fileDialog, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
  return folder;
}

// TALK matches Talk in everything but case and is declined; Howl is new and joins the funk node
// although its bank is written "Funk".
TEST_F(PresetManagerTest, ImportReadsAChosenFileAndAsksAboutDuplicates) {
  const std::string imported = folder.File("import.ini");
  WritePresetFile(imported,
                  {{"TALK", "", "1,50,784,74,-11,2020,25,-20,120,200,300,-200,120,100", 3},
                   {"Howl", "Funk", "1,90,700,80,0,3500,60,0,120,200,300,-200,120,100", 3}});
  messages.answers = {IDNO, IDYES};  // skip the duplicate; save on Escape
  std::string shownFolder;
  Lines lines;
  Open([&](UiDriver& ui, HWND dialog, HWND tree) {
    ui.Click(dialog, IDC_PRESET_IMPORT);
    HWND open = ui.Dialog("Import Preset(s)");
    if (open) shownFolder = FolderShown(open);
    ui.ChooseFile(open, imported);
    // The import goes on after the file dialog has closed, so the test waits for the tree: nine
    // lines before, ten with Howl.
    ui.WaitFor([&] { return TreeLines(tree).size() == 10; }, "the imported preset");
    lines = TreeLines(tree);
    ui.Click(dialog, IDCANCEL);
  });
  EXPECT_EQ(folder.Path(), shownFolder) << "the first Open dialog starts in the preset folder";
  EXPECT_EQ(1, store.OpenDialogCount());
  EXPECT_EQ((Lines{kRoot + std::string(" *"), "  funk", "    Deep", "    Fast", "    Howl",
                   "    Slow", "  Soul", "    Warm", "  Air", "  Talk"}),
            lines);
  ASSERT_EQ(2u, messages.messages.size());
  EXPECT_EQ(
      "The preset \"TALK\" you are importing already exists in the kv:Wahwah preset list.\n"
      "Do you want to add it anyway?",
      messages.messages[0].text);
  EXPECT_EQ(kSaveQuestion, messages.messages[1].text);
  // Howl is sorted between Fast and Slow, so it is saved as the third preset.
  EXPECT_EQ("Howl", ProfileValue(path, "Preset3", "Name"));
  EXPECT_EQ(8, static_cast<int>(SectionNames(path).size())) << "Plug-in and seven presets";
}

// The selection decides the title, the suggested name and what is written. The colon of the
// plug-in name becomes an underscore, as Windows does not allow it in a file name. With nothing
// selected the dialog still opens, but no file results.
TEST_F(PresetManagerTest, ExportWritesTheSelectionToTheChosenFile) {
  struct Case {
    const char* item;  // nullptr: nothing selected
    const char* title;
    const char* suggested;
    const char* file;
    int sections;  // written Preset sections; -1: no file at all
    const char* defaultPreset;
  } cases[] = {
      {"", "Export all presets", "kv_Wahwah.ini", "all.ini", 6, "1"},
      {"funk", "Export preset bank", "funk.ini", "bank.ini", 3, "<missing>"},
      {nullptr, "Export presets", "", "nothing.ini", -1, ""},
  };
  struct Seen {
    std::string suggested, folder;
  };
  std::vector<Seen> seen;
  Open([&](UiDriver& ui, HWND dialog, HWND tree) {
    for (const Case& c : cases) {
      if (c.item)
        ui.Select(tree, ui.Item(tree, c.item));
      else
        TreeView_SelectItem(tree, nullptr);
      ui.Click(dialog, IDC_PRESET_EXPORT);
      HWND save = ui.Dialog(c.title);
      if (!save) return;
      seen.push_back({ui.FileName(save), FolderShown(save)});
      ui.ChooseFile(save, folder.File(c.file));
    }
    // An export does not count as a change to the list.
    ui.Click(dialog, IDCANCEL);  // nothing changed: no question
  });
  // Stops here if a dialog did not appear, since the lines below index into what was seen.
  ASSERT_EQ(3u, seen.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    const Case& c = cases[i];
    const std::string file = folder.File(c.file);
    EXPECT_EQ(c.suggested, seen[i].suggested) << c.title;
    if (c.sections < 0) {
      EXPECT_FALSE(FileExists(file)) << c.title;
      continue;
    }
    // One more than the presets, for the Plug-in section.
    EXPECT_EQ(c.sections + 1, static_cast<int>(SectionNames(file).size())) << c.title;
    EXPECT_EQ("kv:Wahwah", ProfileValue(file, "Plug-in", "PluginName")) << c.title;
    EXPECT_EQ(kOwnIdentifier, ProfileValue(file, "Plug-in", "CLSID")) << c.title;
    EXPECT_EQ(c.defaultPreset, ProfileValue(file, "Plug-in", "DefaultPreset")) << c.title;
  }
  EXPECT_EQ(folder.Path(), seen[0].folder) << "the first Save dialog starts in the preset folder";
  // Slow goes out with its thirteen values as loaded; an export does not bring old data up to
  // date.
  EXPECT_EQ("1,60,500,50,0,3000,50,0,120,200,300,-200,120",
            ProfileValue(folder.File("all.ini"), "Preset3", "Data"));
  // The sections of a bank export are numbered from 1 within the bank: Deep, Fast, Slow.
  EXPECT_EQ("Deep", ProfileValue(folder.File("bank.ini"), "Preset1", "Name"));
  EXPECT_EQ("Slow", ProfileValue(folder.File("bank.ini"), "Preset3", "Name"));
  EXPECT_EQ(3, store.SaveDialogCount());
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(original, ReadBytes(path));
}

}  // namespace
