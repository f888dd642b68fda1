/*
 * Builds preset lists and starting file texts, pairs them in a table of cases, and runs one case
 * at a time against a path. A case's starting text goes to the file first, its fill function then
 * puts records into the store, and the store either saves its whole list over that file or exports
 * one bank or preset into it. Records are picked by index, so their order counts, and changing a
 * record or a text changes the bytes a case saves.
 */
#include "tests/presets/SaveCases.h"

#include <stdio.h>

#include "tests/presets/PresetTestSupport.h"

namespace {

const char kExampleData1[] = "1,50,784,74,-11,2020,25,-20,120,200,300,-200,120,100";
const char kExampleData2[] = "0,35,400,60,0,2500,40,0,120,200,300,-200,120,100";

void FillExample(PresetStore& store) {
  AddPreset(store, "Slow", "Funk", kExampleData1);
  AddPreset(store, "Talk", "", kExampleData2);
}

// The indexes are Slow 0, Fast 1, Talk 2, Old 3, and the selected values in the case table rely on
// them. Slow and Fast spell their bank in different case, so a bank export also depends on how
// "Funk" and "funk" compare.
void FillFour(PresetStore& store) {
  AddPreset(store, "Slow", "Funk", kExampleData1);
  AddPreset(store, "Fast", "funk", "1,2,3");
  AddPreset(store, "Talk", "", kExampleData2);
  AddPreset(store, "Old", "Retro", "1,2,3,4,5,6,7,8,9,10,11,12,13", 2);
}

// Texts a user may type as names and banks, and lists a hand-edited file may hold.
void FillOdd(PresetStore& store) {
  AddPreset(store, "  leading", "trailing  ", "1");
  AddPreset(store, "tab\there", "\tbank", "2");
  AddPreset(store, "a=b", "=", "3");
  AddPreset(store, ";not a comment", "#hash", "4");
  AddPreset(store, "[Preset9]", "[x", "5");
  AddPreset(store, "", "", "");
  AddPreset(store, "\"quoted\"", "caf\xe9", " 6 , 7 ");
  AddPreset(store, "KEY_NOT_FOUND?", "b", "8", -7);
  // With its terminator this value takes exactly 4096 bytes.
  std::string longData(4095, '9');
  AddPreset(store, "long", "", longData.c_str(), 0);
}

// Holds five presets against FillFour's four, so a full save has one section more in the file than
// records to write.
const char kOwnFile[] =
    "[Plug-in]\r\n"
    "PluginName=kv:Wahwah\r\n"
    "CLSID=SOFTWARE\\Classes\\CLSID\\{B654CD80-1CD2-4E70-8FB9-017CCC52ED68}\r\n"
    "DefaultPreset=1\r\n"
    "[Preset1]\r\nVersion=3\r\nName=one\r\nBank=\r\nData=1\r\n"
    "[Preset2]\r\nVersion=3\r\nName=two\r\nBank=B\r\nData=2\r\n"
    "[Preset3]\r\nVersion=3\r\nName=three\r\nBank=\r\nData=3\r\n"
    "[Preset4]\r\nVersion=2\r\nName=four\r\nBank=B\r\nData=4\r\n"
    "[Preset5]\r\nVersion=3\r\nName=five\r\nBank=\r\nData=5\r\n";

// Written by hand: other keys and sections, a section without Version that ends
// the removal, one beyond the gap, blanks, comments and bare line feeds.
const char kHandFile[] =
    "; kept by hand\n"
    "[plug-in]\n"
    "pluginname = someone else\n"
    "Extra=kept\n"
    "\n"
    "[Preset1]\nName=one\nVersion=3\nBank=\nData=1\nNote=gone\n"
    "[Preset2]\nVersion=3\nName=two\nBank=B\nData=2\n"
    "[Preset3]\nName=no version\nBank=\nData=3\nNote=stays\n"
    "[Other]\nKey=value\n"
    "[preset5]\n Version = 1\nName=beyond\nBank=\nData=5\nNote=stays\n"
    "[Preset7]\nVersion=3\nName=seven\nBank=\nData=7\n";

// A large file edited by hand: big sections of another program before, between and
// after the presets (LF and CRLF lines, blanks around '=', comments, a key without a
// value, a blank line), extra keys in the presets, and no line end at the very end.
// The first preset holds what FillFour's first record holds, so exporting that
// record into it changes nothing.
std::string LargeHandText() {
  std::string text =
      "; presets and notes, kept by hand\n\n[Plug-in]\nPluginName = kv:Wahwah\n"
      "CLSID=SOFTWARE\\Classes\\CLSID\\{B654CD80-1CD2-4E70-8FB9-017CCC52ED68}\n";
  auto foreign = [&](const char* name, int lines, const char* end) {
    char line[160];
    text += std::string("[") + name + "]" + end + "; written by another program" + end;
    for (int i = 0; i < lines; ++i) {
      // For i = 28 this gives " padded " and 28 * 37 % 1009 = 27, so the value starts and ends
      // with extra blanks; for i = 30 it gives "the" and 101.
      snprintf(line, sizeof line, "Line%05d = %s value %d of the notes, kept as it is%s", i,
               i % 7 ? "the" : " padded ", i * 37 % 1009, end);
      text += line;
      // Reached at i = 250, and again at 750 in the 900 lines of Notes.
      if (i % 500 == 250) text += std::string("bare key without value") + end + end;
    }
  };
  auto presets = [&](int from, int to) {
    char section[256];
    for (int n = from; n <= to; ++n) {
      if (n == 1)
        snprintf(section, sizeof section,
                 "[Preset1]\r\nVersion=3\r\nName=Slow\r\nBank=Funk\r\nData=%s\r\n", kExampleData1);
      else
        snprintf(section, sizeof section,
                 "[Preset%d]\r\nVersion=3\r\nName=Hand %d\r\nBank=Bank %d\r\nData=%d,2,3\r\n"
                 "Comment=added by hand\r\n",
                 n, n, n % 3, n);
      text += section;
    }
  };
  foreign("Notes", 900, "\n");
  presets(1, 30);
  foreign("History", 400, "\r\n");
  foreign("Other program", 300, "\n");
  presets(31, 60);
  text += "[Small]\nkey=value\n";
  foreign("Tail", 400, "\r\n");
  // Removes exactly one CRLF, which holds only while the last section is written with "\r\n"; with
  // "\n" it would also cut off a character of the text.
  text.resize(text.size() - 2);  // no line end at the end
  return text;
}

// Must stay above kSaveCases, which stores this string's c_str() during initialization; being
// const and static, it keeps those pointers valid until the program ends.
const std::string kLargeHandFile = LargeHandText();

}  // namespace

void FillThousand(PresetStore& store) {
  char name[64], bank[64], data[128];
  for (int n = 0; n < 1000; ++n) {
    // 7919 shares no factor with 1000, so each number from 0 to 999 appears once but out of order:
    // 0, 919, 838 and so on.
    snprintf(name, sizeof name, "Preset %04d", (n * 7919) % 1000);
    if (n % 5 == 4)
      bank[0] = '\0';
    else
      snprintf(bank, sizeof bank, "Bank %02d", n % 37);
    snprintf(data, sizeof data, "%d,%d,784,74,-11,2020,25,-20,120,%d,300,-200,120,100", n % 4,
             n % 101, 10 + n % 990);
    AddPreset(store, name, bank, data, n % 13 == 0 ? 2 : 3);
  }
}

// For bank and preset exports the number is an index into the filled list: 3 in FillFour is "Old",
// 6 in FillOdd is the quoted name. Full saves ignore it.
const SaveCase kSaveCases[] = {
    {"example", nullptr, kPresetScopeAll, 0, FillExample},
    {"thousand", nullptr, kPresetScopeAll, 0, FillThousand},
    {"odd", nullptr, kPresetScopeAll, 0, FillOdd},
    {"onto_own", kOwnFile, kPresetScopeAll, 0, FillFour},
    {"onto_hand", kHandFile, kPresetScopeAll, 0, FillFour},
    {"bank_onto_own", kOwnFile, kPresetScopeBank, 1, FillFour},
    {"bank_onto_hand", kHandFile, kPresetScopeBank, 0, FillFour},
    {"preset_onto_hand", kHandFile, kPresetScopePreset, 3, FillFour},
    {"bank_new", nullptr, kPresetScopeBank, 0, FillOdd},
    {"preset_new", nullptr, kPresetScopePreset, 6, FillOdd},
    {"onto_large_hand", kLargeHandFile.c_str(), kPresetScopeAll, 0, FillFour},
    {"bank_onto_large_hand", kLargeHandFile.c_str(), kPresetScopeBank, 0, FillFour},
    {"preset_same_onto_large_hand", kLargeHandFile.c_str(), kPresetScopePreset, 0, FillFour},
    {"thousand_onto_large_hand", kLargeHandFile.c_str(), kPresetScopeAll, 0, FillThousand},
};
// Computed here because the header declares the array without a size, so other files cannot take
// its sizeof.
const int kSaveCaseCount = sizeof kSaveCases / sizeof kSaveCases[0];

void RunSaveCase(const SaveCase& saveCase, PresetStore& store, const std::string& path) {
  // Clears what an earlier run left, since a case without a starting text must begin with no file.
  DeleteFileA(path.c_str());
  if (saveCase.before) WriteBytes(path, saveCase.before);
  saveCase.fill(store);
  if (saveCase.scope == kPresetScopeAll) {
    store.SavePresetFile(kOwnIdentifier, path.c_str());
  } else {
    store.ExportPresets(kOwnIdentifier, path.c_str(), saveCase.scope,
                        store.Presets().At(saveCase.selected));
  }
}
