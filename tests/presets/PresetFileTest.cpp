// The preset file format through the real profile functions: reading, the end of
// the list, versions, ids, order, saving, exporting and importing.
#include <gtest/gtest.h>

#include <ctype.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "presets/PresetStore.h"
#include "tests/presets/PresetTestSupport.h"

namespace {

// Tests append their sections straight to this text, so it has to come first and end with a
// newline. Its CLSID line is what lets a file load under kOwnIdentifier; a file without a matching
// one is refused with a message.
const char kPluginHeader[] =
    "[Plug-in]\n"
    "PluginName=kv:Wahwah\n"
    "CLSID=SOFTWARE\\Classes\\CLSID\\{B654CD80-1CD2-4E70-8FB9-017CCC52ED68}\n";

// Writes all four keys, so a section built here counts as complete even when a value is empty;
// tests of incomplete sections spell theirs out by hand. Version is text, not a number, so that a
// test can pass "old" or a value with twenty digits.
std::string Section(int n, const std::string& version, const std::string& name,
                    const std::string& bank, const std::string& data) {
  return "[Preset" + std::to_string(n) + "]\nVersion=" + version + "\nName=" + name +
         "\nBank=" + bank + "\nData=" + data + "\n";
}

// Each test gets a new folder, an empty list and a recorder that captures the store's messages and
// answers its questions from a queue. The store has no own identifier until a load call passes
// one, and an import made before that fails without a message.
class PresetFileTest : public ::testing::Test {
protected:
  PresetFileTest() : store(nullptr, nullptr, "kv:Wahwah"), recorder(store) {
    store.SetAlternateIdentifier(kAlternateIdentifier);
  }
  // Writes the file and loads it as the main preset file.
  void Load(const std::string& name, const std::string& lines) {
    // The path is kept in the fixture so that a test can read or save the same file later.
    path = folder.File(name);
    WriteBytes(path, Crlf(lines));
    store.LoadPresetFileFrom(kOwnIdentifier, path.c_str());
  }
  // Copies the names in list order: sorted after a load, in order of insertion after Add or an
  // import.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < store.Presets().Count(); ++i) names.push_back(store.Presets().At(i)->name);
    return names;
  }
  // Puts a record straight into the list, without a file and without sorting. Ids run on from the
  // largest in the list, so the first three calls on an empty store give 3501, 3502 and 3503.
  PresetRecord* Add(const char* name, const char* bank, const char* data, int version = 3) {
    return AddPreset(store, name, bank, data, version);
  }

  TempFolder folder;
  // The recorder is constructed from the store, so the store has to be declared before it; members
  // are initialised in this order and destroyed in the reverse one.
  PresetStore store;
  MessageRecorder recorder;
  std::string path;
};

// Reading stops at the first section that lacks a key, rather than skipping it: in most cases a
// complete section follows the broken one and still must not appear. A key that is present but
// empty counts as found, while a name equal to the text KEY_NOT_FOUND ends the list as a missing
// key would.
TEST_F(PresetFileTest, ReadingEndsAtTheFirstIncompleteSection) {
  struct Case {
    const char* what;
    std::string sections;
    std::vector<std::string> names;
  } cases[] = {
      {"Preset2 without Bank, Preset3 complete",
       Section(1, "3", "One", "", "1") + "[Preset2]\nVersion=3\nName=Two\nData=2\n" +
           Section(3, "3", "Three", "", "3"),
       {"One"}},
      {"Preset2 without Version",
       Section(1, "3", "One", "", "1") + "[Preset2]\nName=Two\nBank=\nData=2\n" +
           Section(3, "3", "Three", "", "3"),
       {"One"}},
      {"Preset1 without Data",
       "[Preset1]\nVersion=3\nName=One\nBank=\n" + Section(2, "3", "Two", "", "2"),
       {}},
      {"a preset named KEY_NOT_FOUND",
       Section(1, "3", "One", "", "1") + Section(2, "3", "KEY_NOT_FOUND", "", "2") +
           Section(3, "3", "Three", "", "3"),
       {"One"}},
      {"a gap in the numbering",
       Section(1, "3", "One", "", "1") + Section(3, "3", "Three", "", "3"),
       {"One"}},
      {"empty Bank and Data values are complete",
       Section(1, "3", "One", "", "") + Section(2, "3", "", "", "2"),
       {"One", ""}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new store for each case keeps the presets and messages of one case out of the next.
    PresetStore fresh(nullptr, nullptr, "kv:Wahwah");
    MessageRecorder quiet(fresh);
    std::string file = folder.File("end" + std::to_string(++n) + ".ini");
    WriteBytes(file, Crlf(kPluginHeader + c.sections));
    fresh.LoadPresetFileFrom(kOwnIdentifier, file.c_str());
    std::vector<std::string> names;
    for (int i = 0; i < fresh.Presets().Count(); ++i) names.push_back(fresh.Presets().At(i)->name);
    EXPECT_EQ(c.names, names) << c.what;
    // Reaching the end of the list is normal, so even a broken section is passed over without a
    // message.
    EXPECT_TRUE(quiet.messages.empty()) << c.what;
  }
}

// Versions below 3 hold thirteen values and get 100 as the fourteenth; version 3 brings its own,
// here 40. A version that is not a number, such as "old", reads as 0 and is treated the same way
// as the other old ones.
TEST_F(PresetFileTest, OldVersionsReadThirteenValuesAndMixHundred) {
  const std::string thirteen = "1,60,500,50,0,3000,50,0,120,200,300,-200,120";
  Load("versions.ini",
       kPluginHeader + Section(1, "2", "v2", "", thirteen) + Section(2, "1", "v1", "", thirteen) +
           Section(3, "0", "v0", "", thirteen) + Section(4, "old", "vx", "", thirteen) +
           Section(5, "3", "v3", "", thirteen + ",40"));
  ASSERT_EQ(5, store.Presets().Count());
  // Nine appears nowhere in the expected blocks, so a value that was not written would show. It
  // also proves that the 100 is set by the call and not left over from the block.
  const ParamBlock before = {{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}};
  const ParamBlock old = {{1, 60, 500, 50, 0, 3000, 50, 0, 120, 200, 300, -200, 120, 100}};
  const ParamBlock current = {{1, 60, 500, 50, 0, 3000, 50, 0, 120, 200, 300, -200, 120, 40}};
  struct Expect {
    const char* name;
    int version;
    const ParamBlock* block;
  } expects[] = {
      {"v0", 0, &old}, {"v1", 1, &old}, {"v2", 2, &old}, {"v3", 3, &current}, {"vx", 0, &old}};
  for (const Expect& e : expects) {
    PresetRecord* record = store.FindPresetByName(e.name);
    ASSERT_NE(nullptr, record) << e.name;
    EXPECT_EQ(e.version, record->version) << e.name;
    ParamBlock block = before;
    // Starts at a value that no record has, so the check below shows that the call filled it in.
    int version = -1;
    const char* data = store.SelectPresetCommand(record->id, &version);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(e.version, version);
    ApplyPresetData(data, version, &block);
    for (int i = 0; i < kParamCount; ++i)
      EXPECT_EQ(e.block->v[i], block.v[i]) << e.name << " #" << i;
  }
}

// Ids are handed out while the sections are read, before the list is sorted. The names run against
// the file order to tell the two apart: section 1 is "j1" and section 10 is "a10".
TEST_F(PresetFileTest, IdsFollowFileOrderWhateverTheSortedOrder) {
  std::string sections;
  for (int n = 1; n <= 10; ++n)  // names sort in the reverse of the file order
    sections += Section(n, "3", std::string(1, char('k' - n)) + std::to_string(n), "", "0");
  Load("ids.ini", kPluginHeader + sections);
  ASSERT_EQ(10, store.Presets().Count());
  for (int i = 0; i < 10; ++i) {
    const PresetRecord* record = store.Presets().At(i);
    // Position 0 holds section 10, "a10" with id 3510; position 9 holds section 1, "j1" with id
    // 3501.
    int fileIndex = 10 - i;
    EXPECT_EQ(std::string(1, char('k' - fileIndex)) + std::to_string(fileIndex), record->name);
    EXPECT_EQ(3500 + fileIndex, record->id);
  }
}

// Banks come first in folded order, then the presets without a bank, and names are sorted within
// each group. Here that gives alpha (x, X), beta (a, y) and the root (A, b).
TEST_F(PresetFileTest, SortGroupsBanksThenRootPresetsStably) {
  Load("sort.ini", kPluginHeader + Section(1, "3", "b", "", "1") +
                       Section(2, "3", "y", "beta", "2") + Section(3, "3", "A", "", "3") +
                       Section(4, "3", "x", "Alpha", "4") + Section(5, "3", "X", "alpha", "5") +
                       Section(6, "3", "a", "beta", "6"));
  // Alpha and alpha are one bank; x and X are equal names, so file order holds.
  EXPECT_EQ((std::vector<std::string>{"x", "X", "a", "y", "A", "b"}), Names());
  // Sections 4 and 5 have equal keys, so their ids must still rise in file order; a sort that is
  // not stable could swap them.
  EXPECT_EQ(3504, store.Presets().At(0)->id);
  EXPECT_EQ(3505, store.Presets().At(1)->id);

  EXPECT_LT(PresetStore::CompareNames("Alpha", "beta"), 0);
  // An empty name compares greater than any other, which is what places presets without a bank
  // after the banks.
  EXPECT_LT(PresetStore::CompareNames("zzz", ""), 0);
  EXPECT_GT(PresetStore::CompareNames("", "a"), 0);
  EXPECT_EQ(0, PresetStore::CompareNames("", ""));
  EXPECT_EQ(0, PresetStore::CompareNames("FUNK", "funk"));
}

// The seven bank and eight name spellings fold to four banks and five names, so 120 records share
// at most 20 keys and most of the order rests on stability. The expected order is worked out
// separately and compared by id.
TEST_F(PresetFileTest, LongListSortsByFoldedKeysAndKeepsTheOrderOfEqualOnes) {
  // Enough records for a sort to merge runs, with many equal keys in mixed case.
  const char* banks[] = {"beta", "", "Alpha", "ALPHA", "Beta", "gamma", ""};
  const char* names[] = {"Wah", "wah", "", "Talk", "TALK", "auto", "Auto", "z"};
  struct Key {
    // False sorts before true, so these flags put the empty texts last, as the store does.
    bool noBank;
    std::string bank;
    bool noName;
    std::string name;
    int order;
  };
  auto folded = [](std::string text) {
    // The cast matters because tolower is undefined for a negative char other than EOF.
    for (char& c : text) c = char(tolower(static_cast<unsigned char>(c)));
    return text;
  };
  std::vector<Key> expected;
  for (int i = 0; i < 120; ++i) {
    // Steps of 5 through seven banks visit each bank once in seven records, and i / 7 shifts the
    // names so that the pairs vary from one round to the next.
    const char* bank = banks[(i * 5) % 7];
    const char* name = names[(i * 3 + i / 7) % 8];
    Add(name, bank, "0");
    expected.push_back({!bank[0], folded(bank), !name[0], folded(name), i});
  }
  // std::sort is not stable, but the insertion number as the last key leaves no two elements
  // equal, so the result is the one a stable sort must give.
  std::sort(expected.begin(), expected.end(), [](const Key& a, const Key& b) {
    return std::tie(a.noBank, a.bank, a.noName, a.name, a.order) <
           std::tie(b.noBank, b.bank, b.noName, b.name, b.order);
  });
  store.SortPresets();
  ASSERT_EQ(120, store.Presets().Count());
  // Add numbered the records from 3501, so an id tells which insertion landed at this position.
  for (int i = 0; i < 120; ++i)
    EXPECT_EQ(3501 + expected[i].order, store.Presets().At(i)->id) << "position " << i;
}

// The next id is the largest in the list plus one, or 3501 for an empty list. Ids taken by menu
// commands are jumped over, since presets and commands share one menu and an equal id could not be
// told apart.
TEST_F(PresetFileTest, NextIdReusesTheLargestAndSkipsTheMenuCommands) {
  EXPECT_EQ(3501, store.NextPresetId());
  Add("a", "", "1");
  PresetRecord* second = Add("b", "", "2");
  EXPECT_EQ(3502, second->id);
  EXPECT_EQ(3503, store.NextPresetId());
  // Removing the record with the largest id makes that id free again: 3502 is handed out a second
  // time.
  store.Presets().Delete(second);
  EXPECT_EQ(3502, store.NextPresetId());
  // 4999 + 1 would be 5000, but 5000 and 5001 are taken, so 5002 follows. From 5002 the plain step
  // to 5003 applies again.
  store.Presets().At(0)->id = 4999;
  EXPECT_EQ(5002, store.NextPresetId());
  store.Presets().At(0)->id = 5002;
  EXPECT_EQ(5003, store.NextPresetId());
  // Nor the preset menu's "Preset Manager..." and "Add Preset...".
  store.Presets().At(0)->id = 10499;
  EXPECT_EQ(10502, store.NextPresetId());
}

// Saving three presets over a file with five must leave no Preset4 or Preset5, or the next load
// would bring the old ones back. The presets are written in list order, here unsorted.
TEST_F(PresetFileTest, FullSaveRemovesEveryOldSectionAndWritesDefaultPreset) {
  path = folder.File("save.ini");
  std::string old = kPluginHeader;
  for (int n = 1; n <= 5; ++n) old += Section(n, "3", "old" + std::to_string(n), "", "0");
  WriteBytes(path, Crlf(old));
  Add("Slow", "Funk", "1,50,784,74,-11,2020,25,-20,120,200,300,-200,120,100");
  Add("Talk", "", "0,35,400,60,0,2500,40,0,120,200,300,-200,120,100");
  // An old record keeps its version and its text: the save neither raises it to 3 nor fills up the
  // missing values.
  Add("Old", "Retro", "1,2,3", 2);
  store.SavePresetFile(kOwnIdentifier, path.c_str());

  EXPECT_EQ((std::vector<std::string>{"Plug-in", "Preset1", "Preset2", "Preset3"}),
            SectionNames(path));
  EXPECT_EQ("kv:Wahwah", ProfileValue(path, "Plug-in", "PluginName"));
  EXPECT_EQ(kOwnIdentifier, ProfileValue(path, "Plug-in", "CLSID"));
  EXPECT_EQ("1", ProfileValue(path, "Plug-in", "DefaultPreset"));
  EXPECT_EQ("Talk", ProfileValue(path, "Preset2", "Name"));
  EXPECT_EQ("", ProfileValue(path, "Preset2", "Bank"));
  EXPECT_EQ("2", ProfileValue(path, "Preset3", "Version"));
  EXPECT_EQ("1,2,3", ProfileValue(path, "Preset3", "Data"));
}

// Old sections are removed by counting up from Preset1 until a number is missing. Preset2 is
// absent here, so Preset3 survives, and the new Preset1 lands behind it because the old one was
// deleted first.
TEST_F(PresetFileTest, SaveLeavesSectionsBeyondAGapAndNeedsAPath) {
  path = folder.File("gap.ini");
  WriteBytes(path, Crlf(kPluginHeader + Section(1, "3", "one", "", "1") +
                        Section(3, "3", "three", "", "3")));
  Add("new", "", "5");
  store.SavePresetFile(kOwnIdentifier, path.c_str());
  EXPECT_EQ((std::vector<std::string>{"Plug-in", "Preset3", "Preset1"}), SectionNames(path));
  EXPECT_EQ("new", ProfileValue(path, "Preset1", "Name"));

  // No location found: nothing may go to a file of the Windows folder.
  store.SavePresetFile(kOwnIdentifier, "");
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof windows);
  EXPECT_EQ("<missing>", ProfileValue(std::string(windows) + "\\win.ini", "Preset1", "Name"));
}

// An export overwrites the sections it needs and does not clear the others, unlike a full save.
// Three presets over five old ones therefore leave old4 and old5 in place.
TEST_F(PresetFileTest, ExportsOfABankOrAPresetKeepLaterSections) {
  Add("Slow", "Funk", "1");
  Add("Talk", "", "2");
  PresetRecord* fast = Add("Fast", "FUNK", "3");
  Add("Deep", "funk", "4");
  std::string old = kPluginHeader;
  for (int n = 1; n <= 5; ++n) old += Section(n, "3", "old" + std::to_string(n), "", "0");

  std::string bankFile = folder.File("bank.ini");
  WriteBytes(bankFile, Crlf(old));
  // The record only names the bank. Funk, FUNK and funk are one bank, so three presets go out in
  // list order, numbered from 1.
  store.ExportPresets(kOwnIdentifier, bankFile.c_str(), kPresetScopeBank, fast);
  EXPECT_EQ("Slow", ProfileValue(bankFile, "Preset1", "Name"));
  EXPECT_EQ("Fast", ProfileValue(bankFile, "Preset2", "Name"));
  EXPECT_EQ("Deep", ProfileValue(bankFile, "Preset3", "Name"));
  EXPECT_EQ("old4", ProfileValue(bankFile, "Preset4", "Name"));
  EXPECT_EQ("old5", ProfileValue(bankFile, "Preset5", "Name"));
  // DefaultPreset belongs to an export of the whole list; a bank or a single preset is written
  // without it.
  EXPECT_EQ("<missing>", ProfileValue(bankFile, "Plug-in", "DefaultPreset"));

  std::string presetFile = folder.File("preset.ini");
  store.ExportPresets(kOwnIdentifier, presetFile.c_str(), kPresetScopePreset, fast);
  EXPECT_EQ((std::vector<std::string>{"Plug-in", "Preset1"}), SectionNames(presetFile));
  // The preset keeps its own spelling of the bank.
  EXPECT_EQ("FUNK", ProfileValue(presetFile, "Preset1", "Bank"));
  EXPECT_EQ("<missing>", ProfileValue(presetFile, "Plug-in", "DefaultPreset"));
  EXPECT_EQ(kOwnIdentifier, ProfileValue(presetFile, "Plug-in", "CLSID"));

  std::string allFile = folder.File("all.ini");
  // The whole list needs no selected record, so null is accepted with this scope.
  store.ExportPresets(kOwnIdentifier, allFile.c_str(), kPresetScopeAll, nullptr);
  EXPECT_EQ("1", ProfileValue(allFile, "Plug-in", "DefaultPreset"));
  EXPECT_EQ("Deep", ProfileValue(allFile, "Preset4", "Name"));

  std::string noFile = folder.File("nothing.ini");
  store.ExportPresets(kOwnIdentifier, noFile.c_str(), kPresetScopeNothing, fast);
  EXPECT_FALSE(FileExists(noFile));
}

// The main preset file must carry the plug-in's own identifier, while an import also takes the
// alternate one that the fixture set. The same file is used for both to show the difference.
TEST_F(PresetFileTest, ImportAcceptsTheAlternateIdentifierWhichLoadRefuses) {
  std::string alternate = folder.File("alternate.ini");
  WriteBytes(alternate, Crlf(std::string("[Plug-in]\nCLSID=") + kAlternateIdentifier + "\n" +
                             Section(1, "2", "Borrowed", "", "1,2")));
  Add("Mine", "", "5");

  store.LoadPresetFileFrom(kOwnIdentifier, alternate.c_str());
  ASSERT_EQ(1u, recorder.messages.size());
  EXPECT_EQ("No presets could be loaded because the preset file\n\"" + alternate +
                "\"\ndoes not contain preset data compatible with this plug-in.",
            recorder.messages[0].text);
  EXPECT_EQ("kv:Wahwah Preset Manager", recorder.messages[0].caption);
  EXPECT_EQ(UINT(MB_ICONERROR), recorder.messages[0].flags);
  EXPECT_EQ(nullptr, recorder.messages[0].owner);
  // The refused load leaves the list alone: "Mine" is still there.
  EXPECT_EQ(1, store.Presets().Count());

  EXPECT_TRUE(store.ImportPresetFile(alternate.c_str()));
  EXPECT_EQ(1u, recorder.messages.size());
  ASSERT_EQ(2, store.Presets().Count());
  EXPECT_STREQ("Borrowed", store.Presets().At(1)->name);  // after the existing ones, unsorted
  EXPECT_EQ(3502, store.Presets().At(1)->id);
}

// A file without a CLSID and a file with a foreign one are refused with different messages, both
// owned by the Manager's window.
TEST_F(PresetFileTest, ImportRefusesFilesOfNoOrAnotherPlugIn) {
  // A made-up handle: it only has to come back unchanged as the owner of the messages.
  HWND manager = reinterpret_cast<HWND>(0x1234);
  store.SetManagerWindow(manager);
  std::string none = folder.File("none.ini");
  WriteBytes(none, Crlf("[Plug-in]\nPluginName=kv:Wahwah\n" + Section(1, "3", "x", "", "1")));
  std::string other = folder.File("other.ini");
  WriteBytes(
      other,
      Crlf("[Plug-in]\nCLSID=SOFTWARE\\Classes\\CLSID\\{00000000-0000-0000-0000-000000000000}\n" +
           Section(1, "3", "x", "", "1")));

  EXPECT_FALSE(store.ImportPresetFile(none.c_str()));  // no own identifier yet: not even asked
  EXPECT_TRUE(recorder.messages.empty());
  // Loading a file that does not exist is silent but still gives the store its own identifier, so
  // the imports below get as far as checking the files.
  store.LoadPresetFileFrom(kOwnIdentifier, folder.File("missing.ini").c_str());
  EXPECT_TRUE(recorder.messages.empty());

  EXPECT_FALSE(store.ImportPresetFile(none.c_str()));
  EXPECT_FALSE(store.ImportPresetFile(other.c_str()));
  EXPECT_FALSE(store.ImportPresetFile(""));
  // Three imports failed but two messages came: the empty path is refused silently.
  ASSERT_EQ(2u, recorder.messages.size());
  EXPECT_EQ("The file you selected does not contain Dornwhale Velunor:kv plug-in preset data.",
            recorder.messages[0].text);
  EXPECT_EQ("The preset file you are trying to import does not contain data for this plug-in.",
            recorder.messages[1].text);
  for (const RecordedMessage& m : recorder.messages) {
    EXPECT_EQ(manager, m.owner);
    EXPECT_EQ(UINT(MB_ICONERROR), m.flags);
    EXPECT_EQ("kv:Wahwah Preset Manager", m.caption);
  }
  EXPECT_EQ(0, store.Presets().Count());
}

// A duplicate has the same name and bank apart from case, and the same data. "SLOW" in "funk"
// matches the existing preset; the third section differs in one value, 785 instead of 784, and is
// added without a question.
TEST_F(PresetFileTest, ACaseOnlyDuplicateAsksAndNoSkipsOnlyIt) {
  store.LoadPresetFileFrom(kOwnIdentifier, folder.File("missing.ini").c_str());
  Add("Slow", "Funk", "1,50,784");
  std::string import = folder.File("import.ini");
  WriteBytes(import,
             Crlf(kPluginHeader + Section(1, "3", "Before", "", "7") +
                  Section(2, "3", "SLOW", "funk", "1,50,784") +
                  Section(3, "3", "Slow", "Funk", "1,50,785") + Section(4, "3", "After", "", "8")));
  recorder.answers = {IDNO};
  EXPECT_TRUE(store.ImportPresetFile(import.c_str()));
  ASSERT_EQ(1u, recorder.messages.size());
  EXPECT_EQ(
      "The preset \"SLOW\" you are importing already exists in the kv:Wahwah preset list.\n"
      "Do you want to add it anyway?",
      recorder.messages[0].text);
  EXPECT_EQ(UINT(MB_ICONQUESTION | MB_YESNO), recorder.messages[0].flags);
  EXPECT_EQ((std::vector<std::string>{"Slow", "Before", "Slow", "After"}), Names());
  // The skipped preset used up no id: Before, Slow and After got 3502 to 3504.
  EXPECT_EQ(3504, store.Presets().At(3)->id);

  // One question for each of the four sections; only the first answer adds a preset, so the list
  // grows by one and the messages go from one to five.
  recorder.answers = {IDYES, IDNO, IDNO, IDNO};
  EXPECT_TRUE(store.ImportPresetFile(import.c_str()));  // now four of them exist already
  EXPECT_EQ(5u, recorder.messages.size());
  EXPECT_EQ((std::vector<std::string>{"Slow", "Before", "Slow", "After", "Before"}), Names());
}

// Names and banks are cut to 127 characters and data to 4095. Text with percent signs must pass
// through as plain text, because used as a format %n would write to memory.
TEST_F(PresetFileTest, OutsideTextIsNeverAFormatAndIsCutToItsBuffer) {
  const std::string longName(300, 'n');
  // One digit and 4094 zeros make 4095 characters, the longest data that is kept whole; the 5000
  // sevens below lose their end.
  const std::string data4095 = "1" + std::string(4094, '0');
  const std::string data5000(5000, '7');
  Load("long.ini", kPluginHeader + Section(1, "3", "%s%n%s%n", "%d%x", "1") +
                       Section(2, "12345678901234567890", longName, longName, data4095) +
                       Section(3, "3", "big", "", data5000));
  ASSERT_EQ(3, store.Presets().Count());
  PresetRecord* odd = store.FindPresetByName("%s%n%s%n");
  ASSERT_NE(nullptr, odd);
  EXPECT_STREQ("%d%x", odd->bank);
  PresetRecord* cut = store.FindPresetByName(longName.substr(0, 127).c_str());
  ASSERT_NE(nullptr, cut);
  EXPECT_EQ(longName.substr(0, 127), cut->name);
  EXPECT_EQ(longName.substr(0, 127), cut->bank);
  EXPECT_EQ(data4095, cut->Data());
  EXPECT_EQ(std::string(4095, '7'), store.FindPresetByName("big")->Data());

  store.SetManagerWindow(nullptr);
  recorder.answers = {IDNO};
  std::string again = folder.File("again.ini");
  // The bank differs from the loaded one only in case, so this is a duplicate and its name goes
  // into the question, where it must appear unchanged.
  WriteBytes(again, Crlf(kPluginHeader + Section(1, "3", "%s%n%s%n", "%D%X", "1")));
  store.ImportPresetFile(again.c_str());
  ASSERT_EQ(1u, recorder.messages.size());
  EXPECT_NE(std::string::npos, recorder.messages[0].text.find("\"%s%n%s%n\""));
}

// Keys, section names and the CLSID match in any case, and blanks or tabs around a value are
// dropped, while those inside it stay.
TEST_F(PresetFileTest, HandEditedFileWithMixedLineEndsAndBlanks) {
  path = folder.File("hand.ini");
  const std::string data4095 = "2" + std::string(4093, ' ') + "0";  // blanks inside are kept
  std::string bytes =
      "; edited by hand\r\n"
      "\r\n"
      "  [Plug-in]  \n"
      "PluginName = kv:Wahwah\r\n"
      "clsid = SOFTWARE\\Classes\\CLSID\\{b654cd80-1cd2-4e70-8fb9-017ccc52ed68}   \n"
      "\n"
      "[preset1]\r\n"
      "  version = 3  \r\n"
      "NAME=  Spaced Out  \n"
      "bank=\tFunk\t\r\n"
      "DATA= 1, 2,3 ,4\n"
      "\r\n"
      "[Preset2]\n"
      "Version=2\r\n"
      "Name=Long\r\n"
      "Bank=\n"
      "Data=" +
      data4095 + "\r\n";
  // Written without Crlf, since the mixed line ends are the point of the test.
  WriteBytes(path, bytes);
  store.LoadPresetFileFrom(kOwnIdentifier, path.c_str());
  EXPECT_TRUE(recorder.messages.empty());
  ASSERT_EQ(2, store.Presets().Count());
  const PresetRecord* spaced = store.Presets().At(0);
  EXPECT_STREQ("Spaced Out", spaced->name);
  EXPECT_STREQ("Funk", spaced->bank);
  EXPECT_EQ(3, spaced->version);
  ParamBlock block = {{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}};
  // "%d,%d,..." takes blanks before a number but not before a comma: 1, 2, 3.
  EXPECT_EQ(3, ApplyPresetData(spaced->Data(), spaced->version, &block));
  const ParamBlock expected = {{1, 2, 3, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}};
  for (int i = 0; i < kParamCount; ++i) EXPECT_EQ(expected.v[i], block.v[i]) << i;
  // "Long" has no bank and therefore follows "Spaced Out", which is in Funk.
  const PresetRecord* longOne = store.Presets().At(1);
  EXPECT_EQ(data4095, longOne->Data());
  EXPECT_EQ(4095u, strlen(longOne->Data()));
}

// Loading and saving must give back the same bytes, including the order of the keys. This works
// because the file is already in sorted order: the Funk preset comes before the one without a
// bank.
TEST_F(PresetFileTest, TheExampleFileReadsAndWritesBackUnchanged) {
  const std::string example = Crlf(
      "[Plug-in]\n"
      "PluginName=kv:Wahwah\n"
      "CLSID=SOFTWARE\\Classes\\CLSID\\{B654CD80-1CD2-4E70-8FB9-017CCC52ED68}\n"
      "DefaultPreset=1\n"
      "[Preset1]\n"
      "Version=3\n"
      "Name=Slow\n"
      "Bank=Funk\n"
      "Data=1,50,784,74,-11,2020,25,-20,120,200,300,-200,120,100\n"
      "[Preset2]\n"
      "Version=3\n"
      "Name=Talk\n"
      "Bank=\n"
      "Data=0,35,400,60,0,2500,40,0,120,200,300,-200,120,100\n");
  path = folder.File("example.ini");
  WriteBytes(path, example);
  store.LoadPresetFileFrom(kOwnIdentifier, path.c_str());
  ASSERT_EQ((std::vector<std::string>{"Slow", "Talk"}), Names());
  EXPECT_STREQ("Funk", store.Presets().At(0)->bank);
  EXPECT_EQ(3501, store.Presets().At(0)->id);

  std::string copy = folder.File("copy.ini");
  // One save creates a file and the other replaces the sections of an existing one; both must end
  // in the same bytes.
  store.SavePresetFile(kOwnIdentifier, copy.c_str());
  store.SavePresetFile(kOwnIdentifier, path.c_str());
  EXPECT_EQ(example, ReadBytes(copy));
  EXPECT_EQ(example, ReadBytes(path));
}

}  // namespace
