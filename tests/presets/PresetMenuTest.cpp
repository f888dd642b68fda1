// The "Presets" button's menu: what it lists, how a chosen preset reaches the
// engine, and the Add and Update commands with the file they rewrite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presets/PresetMenu.h"
#include "resources/ResourceIds.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/presets/PresetUiSupport.h"

namespace {

using Lines = std::vector<std::string>;

// Fourteen values in the order the engine's setters are called: mode, wah, low frequency, Q and
// gain, the same three for the high band, tempo, attack, release, threshold, output and mix. The
// Update and Add tests rely on the fixture's engine starting with these values, as only the value
// they change differs in what gets stored.
const char kCreation[] = "1,50,784,74,-11,2020,25,-20,120,200,300,-200,120,100";

// Each test loads presets, then either builds the menu without showing it (BuiltMenu) or runs the
// real one through Show, where a driver makes the choices. The result is read from the recorded
// engine calls, the message boxes, the store and the preset file.
class PresetMenuTest : public PresetUiTest {
protected:
  // Opens the menu from the button and lets the driver work it.
  bool Show(std::function<void(UiDriver&)> driver) {
    // Stays false unless ShowPresetMenu returns true. The tests see true when a preset was
    // applied, and false for Add, Update and a dismissed menu.
    bool applied = false;
    const std::string failure =
        Drive([&] { applied = ShowPresetMenu(store, page.Window(), page.Button(), &engine); },
              std::move(driver));
    // Drive reports a problem as text, so an empty string means the driver's steps all went
    // through.
    EXPECT_EQ("", failure);
    return applied;
  }
  // Opens the menu and chooses the command in it.
  bool Choose(UINT command) {
    // Reaches items of the top-level menu only; a preset inside a bank needs Show with
    // OpenSubmenu.
    return Show([&](UiDriver& ui) { ui.Choose(ui.Menu(), command); });
  }
  // Lists the top level when submenu is null. A name that matches no submenu also gives the top
  // level, so a missing bank shows up as a wrong list.
  Lines BuiltMenu(const char* submenu = nullptr) {
    HMENU menu = BuildPresetMenu(store);
    HMENU shown = menu;
    for (int i = 0; submenu && i < GetMenuItemCount(menu); ++i) {
      char text[256] = {};
      GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
      // The GetSubMenu test keeps a root preset with the same text as a bank from matching. The
      // comparison is exact, which lets "Funk" and "funk" be told apart.
      if (GetSubMenu(menu, i) && std::string(text) == submenu) shown = GetSubMenu(menu, i);
    }
    Lines items = UiDriver::Items(shown);
    // Destroying the root also destroys its submenus, so the items have to be read first and shown
    // needs no call of its own.
    DestroyMenu(menu);
    return items;
  }
};

// In the expected lists a trailing ">" is a submenu, a leading "*" the mark and "-" the separator.
// The ampersand in "Cry & moan" is doubled, since a single one would make the next character a
// menu mnemonic.
TEST_F(PresetMenuTest, BanksByExactCaseThenRootPresetsWithTheCurrentOneMarked) {
  Load({{"Talk", "", "1", 3},
        {"Slow", "Funk", "2", 3},
        {"Deep", "funk", "3", 3},
        {"Fast", "Funk", "4", 3},
        {"Cry & moan", "", "5", 3},
        {"Air", "Alpha", "6", 3}});
  // Sorted, Funk and funk are one bank (Deep, Fast, Slow); the menu matches with
  // letter case, so each spelling has its submenu.
  EXPECT_EQ((Lines{"Add Preset...", "Preset Manager...", "-", "Alpha>", "funk>", "Funk>",
                   "Cry && moan", "Talk"}),
            BuiltMenu());
  EXPECT_EQ((Lines{"Fast", "Slow"}), BuiltMenu("Funk"));
  EXPECT_EQ((Lines{"Deep"}), BuiltMenu("funk"));

  store.SetCurrentPreset(IdOf("Slow"));
  // Slow sits in a bank, so the top level gains the Update item but no star; the star is in the
  // Funk submenu.
  EXPECT_EQ((Lines{"Add Preset...", "Update Preset: Slow...", "Preset Manager...", "-", "Alpha>",
                   "funk>", "Funk>", "Cry && moan", "Talk"}),
            BuiltMenu());
  EXPECT_EQ((Lines{"Fast", "*Slow"}), BuiltMenu("Funk"));
  store.SetCurrentPreset(IdOf("Talk"));
  // Talk is a root preset and sorts last, so its mark is on the last top-level item.
  EXPECT_EQ("*Talk", BuiltMenu().back());

  // A current preset that no longer exists: no Update item and no mark.
  store.SetCurrentPreset(4000);
  EXPECT_EQ((Lines{"Add Preset...", "Preset Manager...", "-", "Alpha>", "funk>", "Funk>",
                   "Cry && moan", "Talk"}),
            BuiltMenu());
}

TEST_F(PresetMenuTest, AnEmptyStoreOffersOnlyAddAndTheManager) {
  // An id with no preset behind it, so that neither the Update item nor the separator may appear
  // just because a current id is set.
  store.SetCurrentPreset(3501);
  EXPECT_EQ((Lines{"Add Preset...", "Preset Manager..."}), BuiltMenu());
}

TEST_F(PresetMenuTest, OpensUnderTheButtonAndReleasesItWhenNothingIsChosen) {
  Load({{"Talk", "", kCreation, 3}});
  RECT button, shown = {};
  GetWindowRect(page.Button(), &button);
  Lines items;
  EXPECT_FALSE(Show([&](UiDriver& ui) {
    HWND menu = ui.Menu();
    if (!menu) return;
    // Position and items are taken while the menu is still up; after Escape there is no window
    // left to ask.
    GetWindowRect(menu, &shown);
    items = UiDriver::Items(UiDriver::MenuOf(menu));
    ui.EscapeMenu(menu);
  }));
  EXPECT_EQ((Lines{"Add Preset...", "Preset Manager...", "-", "Talk"}), items);
  // The menu overlaps the button's lower edge by one pixel and starts one pixel in: a button with
  // left 10 and bottom 40 puts it at 11, 39.
  EXPECT_EQ(button.left + 1, shown.left);
  EXPECT_EQ(button.bottom - 1, shown.top);
  EXPECT_EQ(1, page.Releases());
  EXPECT_TRUE(engine.calls.empty());
  // -1 is the store's value for no current preset, which a dismissed menu must leave alone.
  EXPECT_EQ(-1, store.GetCurrentPreset());
}

TEST_F(PresetMenuTest, AChosenPresetIsAppliedAsOneUndoStepByItsVersion) {
  Load({{"Old", "", "1,60,500,50,0,3000,50,0,120,200,300,-200,120", 2},
        {"New", "Funk", "2,40,600,30,-20,2500,20,-30,90,100,500,-300,60,70", 3}});
  // A preset's id doubles as its menu command, so it can be passed straight to Choose.
  const int old = IdOf("Old");
  EXPECT_TRUE(Choose(old));
  // SaveUndo comes before the first setter, which makes the whole preset one undo step. The
  // version 2 data has thirteen values, ending with output 120, and the mix is filled in as 100.
  EXPECT_EQ((Lines{"SaveUndo(-2)", "SetMode(1,1)", "SetWah(60,1)", "SetLowFreq(500,1)",
                   "SetLowQ(50,1)", "SetLowGain(0,1)", "SetHighFreq(3000,1)", "SetHighQ(50,1)",
                   "SetHighGain(0,1)", "SetTempo(120,1)", "SetAttack(200,1)", "SetRelease(300,1)",
                   "SetThreshold(-200,1)", "SetOutput(120,1)", "SetMix(100,1)"}),
            engine.calls);
  EXPECT_EQ(old, store.GetCurrentPreset());
  EXPECT_EQ(1, page.Releases());

  // The banked version-3 preset, chosen in its submenu: fourteen values; Undo
  // goes back to the version-2 preset's values.
  const ParamBlock before = engine.Values();
  const int fresh = IdOf("New");
  EXPECT_TRUE(Show([&](UiDriver& ui) {
    HWND menu = ui.Menu();
    ui.Choose(ui.OpenSubmenu(menu, "Funk"), fresh);
    ui.Gone(menu);
  }));
  const ParamBlock applied = engine.Values();
  const ParamBlock expected = {{2, 40, 600, 30, -20, 2500, 20, -30, 90, 100, 500, -300, 60, 70}};
  // Compared one by one so that a failure names the index of the parameter that differs.
  for (int i = 0; i < kParamCount; ++i) EXPECT_EQ(expected.v[i], applied.v[i]) << i;
  EXPECT_EQ(fresh, store.GetCurrentPreset());
  engine.Undo();
  const ParamBlock undone = engine.Values();
  for (int i = 0; i < kParamCount; ++i) EXPECT_EQ(before.v[i], undone.v[i]) << i;
}

TEST_F(PresetMenuTest, ChoosingTheMarkedPresetAgainAppliesItAsANewUndoStep) {
  Load({{"Talk", "", "0,35,400,60,0,2500,40,0,120,200,300,-200,120,100", 3}});
  const int talk = IdOf("Talk");
  ASSERT_TRUE(Choose(talk));
  // Moves wah off the preset's 35 so the second choice has something to change: 35, then 77, back
  // to 35 by the choice, and 77 again after Undo.
  engine.SetWah(77, TRUE);
  Lines items;
  EXPECT_TRUE(Show([&](UiDriver& ui) {
    HWND menu = ui.Menu();
    if (menu) items = UiDriver::Items(UiDriver::MenuOf(menu));
    ui.Choose(menu, talk);
  }));
  EXPECT_EQ("*Talk", items.back());
  EXPECT_EQ(35, engine.Values().v[1]);
  engine.Undo();
  EXPECT_EQ(77, engine.Values().v[1]) << "the undo step taken by the second choice";
}

// Works on ApplyPresetToEngine directly, without a menu or store. Parameters past the end of a
// list get no setter call, except that version 2 still sets the mix to 100: "0,10" sets mode, wah
// and mix and skips the eleven between. An empty list still saves an undo step.
TEST(PresetApply, ShortListsApplyTheValuesPresent) {
  struct Case {
    int version;
    const char* data;
    Lines calls;
  } cases[] = {
      {3, "2,40,600", {"SaveUndo(-2)", "SetMode(2,1)", "SetWah(40,1)", "SetLowFreq(600,1)"}},
      {2, "0,10", {"SaveUndo(-2)", "SetMode(0,1)", "SetWah(10,1)", "SetMix(100,1)"}},
      {3, "", {"SaveUndo(-2)"}},
  };
  for (const Case& c : cases) {
    // A new engine for each case, since the recorded calls would otherwise pile up.
    RecordingEngine engine;
    ApplyPresetToEngine(engine, c.data, c.version);
    EXPECT_EQ(c.calls, engine.calls) << c.data;
  }
}

TEST_F(PresetMenuTest, UpdateAnsweredNoChangesNothingAndYesRewritesThePreset) {
  Load({{"Slow", "Funk", "1,60,500,50,0,3000,50,0,120,200,300,-200,120", 2},
        {"Talk", "", kCreation, 3}});
  store.SetCurrentPreset(IdOf("Slow"));
  engine.SetLowFreq(900, TRUE);
  // Forgets the call made just above, so the check at the end sees only what Update itself does.
  engine.calls.clear();
  const std::string original = ReadBytes(path);

  // Queues the answer for the next message box, which the recorder gives in place of a user.
  messages.answers = {IDNO};
  EXPECT_FALSE(Choose(IDM_UPDATE_PRESET));
  ASSERT_EQ(1u, messages.messages.size());
  EXPECT_EQ(
      "Would you like to update the stored parameters for\nthe \"Slow\" preset with the current "
      "settings?",
      messages.messages[0].text);
  EXPECT_EQ(page.Window(), messages.messages[0].owner);
  EXPECT_EQ("kv:Wahwah Preset Manager", messages.messages[0].caption);
  EXPECT_EQ(UINT(MB_ICONQUESTION | MB_YESNO), messages.messages[0].flags);
  EXPECT_EQ(original, ReadBytes(path));
  // After No, the record in memory must be as untouched as the file.
  EXPECT_EQ(2, store.FindPresetByName("Slow")->version);

  messages.answers = {IDYES};
  EXPECT_FALSE(Choose(IDM_UPDATE_PRESET));
  // Yes raises the version from 2 to 3 along with the data, because the thirteen stored values
  // become fourteen. Writing fourteen values under version 2 would leave the two out of step.
  EXPECT_EQ("3", ProfileValue(path, "Preset1", "Version"));
  EXPECT_EQ("Slow", ProfileValue(path, "Preset1", "Name"));
  // All values come from the engine, not just the edited one: wah goes from the stored 60 to 50
  // and low frequency from 500 to 900.
  EXPECT_EQ("1,50,900,74,-11,2020,25,-20,120,200,300,-200,120,100",
            ProfileValue(path, "Preset1", "Data"));
  EXPECT_EQ("Talk", ProfileValue(path, "Preset2", "Name"));
  EXPECT_TRUE(engine.calls.empty()) << "Update applies nothing";
  EXPECT_EQ(2, page.Releases());
}

TEST_F(PresetMenuTest, AddRefusesAnEmptyNameAndCreatesATypedBank) {
  Load({{"Slow", "Funk", "1", 3},
        {"Deep", "funk", "2", 3},
        {"Air", "Alpha", "3", 3},
        {"Talk", "", "4", 3}});
  engine.SetWah(66, TRUE);
  Lines banks;
  bool stayedOpen = false;
  EXPECT_FALSE(Show([&](UiDriver& ui) {
    ui.Choose(ui.Menu(), IDM_ADD_PRESET);
    HWND dialog = ui.Dialog("Add kv:Wahwah preset");
    if (!dialog) return;
    HWND combo = GetDlgItem(dialog, IDC_PRESET_BANK);
    // Collects the bank list before OK is pressed, so it shows only the banks of the loaded
    // presets and not the one typed later.
    for (int i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
      char text[128] = {};
      SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      banks.push_back(text);
    }
    // The name is still empty here, so OK must raise the error and leave the dialog open for the
    // second try.
    ui.Press(dialog, IDOK);
    stayedOpen = IsWindowVisible(dialog) != FALSE;
    ui.SetText(dialog, IDC_PRESET_NAME, "Brand new");
    ui.SetText(dialog, IDC_PRESET_BANK, "Soul");
    ui.Press(dialog, IDOK);
    ui.Gone(dialog);
  }));
  // The shared bank appears as "funk", the spelling of Deep, which sorts ahead of Slow.
  EXPECT_EQ((Lines{"Alpha", "funk"}), banks) << "each bank once, letter case ignored";
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(1u, messages.messages.size());
  EXPECT_EQ("Unable to add preset because no name was specified.", messages.messages[0].text);
  EXPECT_EQ(UINT(MB_ICONERROR), messages.messages[0].flags);

  // The new preset: its own bank, the current settings, current, and saved sorted.
  const PresetRecord* added = store.FindPresetByName("Brand new");
  ASSERT_NE(nullptr, added);
  EXPECT_STREQ("Soul", added->bank);
  EXPECT_EQ(3, added->version);
  EXPECT_STREQ("1,66,784,74,-11,2020,25,-20,120,200,300,-200,120,100", added->Data());
  EXPECT_EQ(added->id, store.GetCurrentPreset());
  // Banks come first in order (Alpha, funk, Soul), then root presets, so Brand new lands fourth,
  // ahead of Talk.
  EXPECT_EQ((Lines{"Air", "Deep", "Slow", "Brand new", "Talk"}),
            (Lines{ProfileValue(path, "Preset1", "Name"), ProfileValue(path, "Preset2", "Name"),
                   ProfileValue(path, "Preset3", "Name"), ProfileValue(path, "Preset4", "Name"),
                   ProfileValue(path, "Preset5", "Name")}));
  EXPECT_EQ("Soul", ProfileValue(path, "Preset4", "Bank"));
  EXPECT_EQ((Lines{"*Brand new"}), BuiltMenu("Soul"));
  // The one recorded call is the test's own SetWah.
  EXPECT_EQ((Lines{"SetWah(66,1)"}), engine.calls) << "Add applies nothing";
}

TEST_F(PresetMenuTest, CancellingAddStillRewritesTheFileSorted) {
  path = folder.File("kvWahwahDX.ini");
  WritePresetFile(path, {{"b", "", "1", 3}, {"Slow", "Funk", "2", 3}, {"A", "", "3", 3}});
  store.LoadPresetFileFrom(kOwnIdentifier, path.c_str());
  // Loading leaves the file in its old order, so the sorted order found later must come from the
  // cancelled Add.
  EXPECT_EQ("b", ProfileValue(path, "Preset1", "Name"));
  EXPECT_FALSE(Show([&](UiDriver& ui) {
    ui.Choose(ui.Menu(), IDM_ADD_PRESET);
    HWND dialog = ui.Dialog("Add kv:Wahwah preset");
    ui.Click(dialog, IDCANCEL);
    ui.Gone(dialog);
  }));
  EXPECT_EQ(3, store.Presets().Count());
  EXPECT_EQ((std::vector<std::string>{"Plug-in", "Preset1", "Preset2", "Preset3"}),
            SectionNames(path));
  // Slow moves to the front because it has a bank; A and b follow as root presets by name.
  EXPECT_EQ("Slow", ProfileValue(path, "Preset1", "Name"));
  EXPECT_EQ("A", ProfileValue(path, "Preset2", "Name"));
  EXPECT_EQ("b", ProfileValue(path, "Preset3", "Name"));
  EXPECT_EQ("1", ProfileValue(path, "Plug-in", "DefaultPreset"));
}

}  // namespace
