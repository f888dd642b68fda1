// Saving and exporting: the bytes written, what is left when a save fails or is
// cut short, and the message the user gets.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "presets/PresetStore.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/presets/SaveCases.h"

namespace {

std::string Golden(const char* name) {
  HMODULE self = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(self, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!found) return "<no golden file " + std::string(name) + ">";
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(self, found)));
  return std::string(bytes, SizeofResource(self, found));
}

// One store per case, all on the same file name: each save starts from the
// case's own file, never from what the profile functions kept of the last one.
TEST(PresetSaveTest, WritesTheBytesOfTheKeyByKeySave) {
  TempFolder folder;
  const std::string path = folder.File(KV_PRESET_FILE_NAME);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kSaveCaseCount; ++i) {
      const SaveCase& saveCase = kSaveCases[i];
      PresetStore store(nullptr, nullptr, KV_PRESET_PLUGIN_NAME);
      MessageRecorder recorder(store);
      RunSaveCase(saveCase, store, path);
      const std::string expected = Golden(saveCase.name);
      const std::string written = ReadBytes(path);
      EXPECT_EQ(expected.size(), written.size()) << saveCase.name;
      EXPECT_TRUE(expected == written) << saveCase.name << ":\n" << written.substr(0, 2000);
      EXPECT_TRUE(recorder.messages.empty()) << saveCase.name;
      EXPECT_FALSE(FileExists(path + ".tmp")) << saveCase.name;
    }
  }
}

}  // namespace
