// The store's model operations: data lists, backup, commands, capture through the
// owner window, file names, titles, and the lookup tools use.
#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include <string>

#include "presets/PresetLookup.h"
#include "presets/PresetStore.h"
#include "tests/presets/PresetTestSupport.h"

namespace {

// Slots still holding 9 after a call were left alone by it, which is how the tables below tell an
// unwritten slot from a parsed one.
const ParamBlock kNines = {{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}};

// A row whose version is not 3 ends with 100 in the last slot, whatever the text says: the version
// 2 list closes with 40, counts 13 values and still expects 100. Version 7 with an empty list
// takes nothing and gets the 100 as well. Version 3 rows change just the slots that were read.
TEST(PresetData, VersionRulesAndShortLists) {
  struct Case {
    int version;
    const char* data;
    // Reading stops at the first item that is not a plain number, so "1,x,3" counts 1 and the 3
    // after it is dropped. In " 7,\t8 ,9" blanks before a number are skipped, but the one after 8
    // ends the list. The third slot would be 9 either way, so there only the count of 2 shows the
    // stop.
    int taken;
    ParamBlock expected;
  } cases[] = {
      {3,
       "1,50,784,74,-11,2020,25,-20,120,200,300,-200,120,100",
       14,
       {{1, 50, 784, 74, -11, 2020, 25, -20, 120, 200, 300, -200, 120, 100}}},
      {3,
       "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15",
       14,
       {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}}},
      {2,
       "1,60,500,50,0,3000,50,0,120,200,300,-200,120,40",
       13,
       {{1, 60, 500, 50, 0, 3000, 50, 0, 120, 200, 300, -200, 120, 100}}},
      {3, "1,2,3", 3, {{1, 2, 3, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}}},
      {0, "-5,+6", 2, {{-5, 6, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 100}}},
      {3, "1,x,3", 1, {{1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}}},
      {3, "1,,3", 1, {{1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}}},
      {3, "", 0, {{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}}},
      {7, "", 0, {{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 100}}},
      {3, " 7,\t8 ,9", 2, {{7, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}}},
      {3,
       "99999999999,-99999999999,2147483647,-2147483648",
       4,
       {{INT_MAX, INT_MIN, INT_MAX, INT_MIN, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}}},
  };
  for (const Case& c : cases) {
    // A fresh block for each row, so values from the row before cannot pass as results of this
    // one.
    ParamBlock block = kNines;
    EXPECT_EQ(c.taken, ApplyPresetData(c.data, c.version, &block)) << c.data;
    for (int i = 0; i < kParamCount; ++i)
      EXPECT_EQ(c.expected.v[i], block.v[i]) << c.data << " #" << i;
  }
}

TEST(PresetData, FormatWritesTheVersionThreeList) {
  const ParamBlock block = {{2, 100, 20, 5, -240, 5000, 200, 240, 300, 1000, 2000, -600, -240, 0}};
  char text[kPresetMadeDataSize];
  ASSERT_TRUE(FormatPresetData(block, text, sizeof text));
  EXPECT_STREQ("2,100,20,5,-240,5000,200,240,300,1000,2000,-600,-240,0", text);
  // Ten bytes cannot hold the list. The call must then fail and leave an empty string, not a cut
  // list that would still parse as a shorter preset.
  char small[10];
  EXPECT_FALSE(FormatPresetData(block, small, sizeof small));
  EXPECT_STREQ("", small);
}

// A null plug-in name reads back as an empty string while the title falls back to a fixed text. A
// new store has no selection, shown as -1, and its file path is empty, not null: EXPECT_STREQ
// treats those two as different.
TEST(PresetStoreModel, TitleAndIdentifiers) {
  PresetStore named(nullptr, nullptr, "kv:Wahwah");
  EXPECT_STREQ("kv:Wahwah Preset Manager", named.Title());
  EXPECT_EQ(-1, named.GetCurrentPreset());
  EXPECT_STREQ("", named.FilePath());
  PresetStore anonymous(nullptr, nullptr, nullptr);
  EXPECT_STREQ("Dornwhale Velunor:kv Preset Manager", anonymous.Title());
  EXPECT_STREQ("", anonymous.PluginName());

  char key[kPresetIdentSize];
  BuildClassKeyPath(CLSID_kvWahwah, key, sizeof key);
  EXPECT_STREQ(kOwnIdentifier, key);
  BuildClassKeyPath(CLSID_kvAlternatePresets, key, sizeof key);
  EXPECT_STREQ(kAlternateIdentifier, key);
}

// The text is changed in place, one underscore for each replaced character, so the length stays
// the same: the colon and the space of "Funk: slow" give two underscores. Tabs and line ends are
// replaced too, while the dot before the extension stays.
TEST(PresetStoreModel, SanitizeFileName) {
  char text[] = "Funk: slow/fast";
  PresetStore::SanitizeFileName(text);
  EXPECT_STREQ("Funk__slow_fast", text);
  char every[] = "a b*c?d<e>f:g\\h\"i/j|k\tl\rm\nn.ini";
  PresetStore::SanitizeFileName(every);
  EXPECT_STREQ("a_b_c_d_e_f_g_h_i_j_k_l_m_n.ini", every);
}

// Each test gets its own empty store without an owner window, so ids start afresh and the first
// two records added are 3501 and 3502.
class PresetStoreTest : public ::testing::Test {
protected:
  PresetStoreTest() : store(nullptr, nullptr, "kv:Wahwah") {}
  PresetRecord* Add(const char* name, const char* bank, const char* data, int version = 3) {
    return AddPreset(store, name, bank, data, version);
  }
  PresetStore store;
};

// MakeBackup puts copies in the working list and sets the original records aside, so edits and
// deletions touch only the copies. RestoreBackup brings back the very same originals, which is why
// pointers are compared here and not just texts.
TEST_F(PresetStoreTest, BackupKeepsTheOldRecordsUntilRestored) {
  store.RestoreBackup();  // nothing backed up: the list must stay
  Add("a", "Funk", "1");
  Add("b", "", "2");
  // Still no backup, but now there are records to lose: restoring must not swap them for an empty
  // list.
  store.RestoreBackup();
  ASSERT_EQ(2, store.Presets().Count());

  PresetRecord* original = store.Presets().At(0);
  ASSERT_TRUE(store.MakeBackup());
  ASSERT_EQ(2, store.Presets().Count());
  PresetRecord* copy = store.Presets().At(0);
  EXPECT_NE(original, copy);
  EXPECT_STREQ("a", copy->name);
  EXPECT_STREQ("Funk", copy->bank);
  EXPECT_STREQ("1", copy->Data());
  // The copy needs a data buffer of its own, or changing it would change the backup too. The id is
  // shared on purpose, so a command number means the same preset in both lists.
  EXPECT_NE(original->data, copy->data);
  EXPECT_EQ(original->id, copy->id);

  copy->SetName("renamed");
  store.Presets().Delete(store.Presets().At(1));
  store.RestoreBackup();
  ASSERT_EQ(2, store.Presets().Count());
  EXPECT_EQ(original, store.Presets().At(0));
  EXPECT_STREQ("a", store.Presets().At(0)->name);
  EXPECT_STREQ("b", store.Presets().At(1)->name);
}

// One field differs in each of the last three rows, and one difference is enough. An empty bank
// does not match every bank, and "Slower" does not match on its first letters.
TEST_F(PresetStoreTest, IsDuplicateComparesNameBankAndDataWithoutCase) {
  Add("Slow", "Funk", "1,2,3");
  struct Case {
    const char* name;
    const char* bank;
    const char* data;
    BOOL duplicate;
  } cases[] = {{"SLOW", "funk", "1,2,3", TRUE},
               {"Slow", "", "1,2,3", FALSE},
               {"Slow", "Funk", "1,2,4", FALSE},
               {"Slower", "Funk", "1,2,3", FALSE}};
  for (const Case& c : cases) {
    // The probe is never appended to the store, so the loop has to destroy it itself.
    PresetRecord* probe = PresetRecord::Create(3, c.name, c.bank);
    probe->SetData(c.data);
    EXPECT_EQ(c.duplicate, store.IsDuplicate(*probe)) << c.name << "/" << c.bank << "/" << c.data;
    PresetRecord::Destroy(probe);
  }
}

TEST_F(PresetStoreTest, SelectPresetCommandReturnsDataAndVersion) {
  Add("a", "", "1,2,3", 2);
  PresetRecord* b = Add("b", "", "4,5,6");
  int version = -1;
  EXPECT_STREQ("1,2,3", store.SelectPresetCommand(3501, &version));
  EXPECT_EQ(2, version);
  EXPECT_EQ(3501, store.GetCurrentPreset());
  EXPECT_STREQ("4,5,6", store.SelectPresetCommand(b->id, &version));
  EXPECT_EQ(3, version);
  EXPECT_EQ(3502, store.GetCurrentPreset());

  // None of these numbers belongs to a record; 3503 is just one past the last. A failed selection
  // must leave both the version and the current preset as they were, so version is reset to -1 on
  // each pass.
  for (int command : {0, 10501, 10500, 3503}) {
    version = -1;
    EXPECT_EQ(nullptr, store.SelectPresetCommand(command, &version)) << command;
    EXPECT_EQ(-1, version);
    EXPECT_EQ(3502, store.GetCurrentPreset());
  }
  EXPECT_EQ(b, store.FindPreset(3502));
  EXPECT_EQ(nullptr, store.FindPreset(3503));
}

// A stand-in for the editor page: answers PGM_GETPRESETDATA like the page does.
struct PageWindow {
  // Static because the window procedure has no object to read it from. Null makes the page answer
  // without filling anything, and a text must fit in kPresetMadeDataSize with its terminator.
  static const char* answer;
  // The wParam is the address of the sender's char pointer. The page stores a buffer from
  // PresetDataAlloc there and keeps no hold on it, so releasing it is up to the receiver.
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == PGM_GETPRESETDATA) {
      if (answer) {
        char* buffer = PresetDataAlloc(kPresetMadeDataSize);
        strcpy(buffer, answer);
        *reinterpret_cast<char**>(wParam) = buffer;
      }
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
  PageWindow() {
    WNDCLASSA cls = {};
    cls.lpfnWndProc = Proc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = "kvPresetTestPage";
    RegisterClassA(&cls);
    // A message-only window is never shown, yet it receives messages sent to its handle, which is
    // all the store needs from its owner.
    window = CreateWindowA("kvPresetTestPage", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           cls.hInstance, nullptr);
  }
  ~PageWindow() { DestroyWindow(window); }
  HWND window;
};
const char* PageWindow::answer = nullptr;

TEST(PresetCapture, TheOwnerWindowFillsTheDataAndTheVersionBecomesThree) {
  // Declared before the store, so the window is destroyed after it and the store's owner handle
  // stays valid throughout.
  PageWindow page;
  ASSERT_NE(nullptr, page.window);
  PresetStore store(nullptr, page.window, "kv:Wahwah");
  // Starts with version 2 and other data, so that the capture has to replace both to pass.
  PresetRecord* record = PresetRecord::Create(2, "old", "");
  record->SetData("1,2,3");
  store.Presets().Append(record);

  PageWindow::answer = "0,35,400,60,0,2500,40,0,120,200,300,-200,120,100";
  store.CapturePresetData(record);
  EXPECT_EQ(3, record->version);
  EXPECT_STREQ("0,35,400,60,0,2500,40,0,120,200,300,-200,120,100", record->Data());

  // A page that fills nothing leaves an empty list, still written as a Data key so
  // the presets after it keep reading.
  PageWindow::answer = nullptr;
  store.CapturePresetData(record);
  EXPECT_EQ(nullptr, record->data);
  PresetRecord* next = PresetRecord::Create(3, "next", "");
  next->SetData("5");
  next->id = store.NextPresetId();
  store.Presets().Append(next);
  TempFolder folder;
  std::string path = folder.File("captured.ini");
  store.SavePresetFile(kOwnIdentifier, path.c_str());
  // ProfileValue gives "<missing>" for an absent key, so an empty result proves that the key was
  // written without a value.
  EXPECT_EQ("", ProfileValue(path, "Preset1", "Data"));
  PresetStore reader(nullptr, nullptr, "kv:Wahwah");
  reader.LoadPresetFileFrom(kOwnIdentifier, path.c_str());
  EXPECT_EQ(2, reader.Presets().Count());
}

// The name is matched without case. The version 2 preset holds 13 values and gets 100 as its
// fourteenth; the short one fills two slots and leaves the rest at 9. A name that is not found
// changes neither the block nor the version.
TEST(PresetLookup, FindsByNameAndAppliesTheVersionRules) {
  TempFolder folder;
  std::string path = folder.File("lookup.ini");
  WriteBytes(path, Crlf(std::string("[Plug-in]\nCLSID=") + kOwnIdentifier +
                        "\n[Preset1]\nVersion=2\nName=Vintage\nBank=Old\n"
                        "Data=1,60,500,50,0,3000,50,0,120,200,300,-200,120\n"
                        "[Preset2]\nVersion=3\nName=Short\nBank=\nData=2,70\n"));
  struct Case {
    const char* name;
    bool found;
    int version;
    ParamBlock expected;
  } cases[] = {
      {"vintage", true, 2, {{1, 60, 500, 50, 0, 3000, 50, 0, 120, 200, 300, -200, 120, 100}}},
      {"Short", true, 3, {{2, 70, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}}},
      {"Missing", false, -1, kNines},
  };
  for (const Case& c : cases) {
    ParamBlock block = kNines;
    int version = -1;
    EXPECT_EQ(c.found, FindPresetParamsInFile(path.c_str(), c.name, &block, &version)) << c.name;
    EXPECT_EQ(c.version, version) << c.name;
    for (int i = 0; i < kParamCount; ++i)
      EXPECT_EQ(c.expected.v[i], block.v[i]) << c.name << " #" << i;
  }
  ParamBlock block = kNines;
  // A file that does not exist is an ordinary "not found", and the version pointer may be null
  // here.
  EXPECT_FALSE(FindPresetParamsInFile(folder.File("none.ini").c_str(), "Vintage", &block, nullptr));
}

}  // namespace
