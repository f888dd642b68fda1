// The "Presets" button's menu: what it lists, how a chosen preset reaches the
// engine, and the Add and Update commands with the file they rewrite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presets/PresetMenu.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/presets/PresetUiSupport.h"

namespace {

using Items = std::vector<std::string>;

class PresetMenuTest : public ::testing::Test {
 protected:
  PresetMenuTest() : page(&engine), store(GetModuleHandleA(nullptr), page.Window(), "kv:Wahwah"),
                     messages(store) {}

  void Load(const std::vector<PresetSpec>& presets) {
    path = folder.File("kvWahwahDX.ini");
    WritePresetFile(path, presets);
    store.LoadPresetFileFrom(kOwnIdentifier, path.c_str());
  }
  // Opens the menu and lets the driver work it; returns ShowPresetMenu's result.
  bool Show(std::function<void(UiDriver&)> driver) {
    bool applied = false;
    const std::string failure = Drive(
        [&] { applied = ShowPresetMenu(store, page.Window(), page.Button(), &engine); },
        std::move(driver));
    EXPECT_EQ("", failure);
    return applied;
  }
  int IdOf(const char* name) { return store.FindPresetByName(name)->id; }

  RecordingEngine engine;
  TestPage page;
  PresetStore store;
  MessageRecorder messages;
  TempFolder folder;
  std::string path;
};

TEST_F(PresetMenuTest, ProbeChoose) {
  Load({{"Slow", "Funk", "1,2,3", 3}, {"Talk", "", "4,5,6", 3}});
  Items seen;
  const bool applied = Show([&](UiDriver& ui) {
    HWND menu = ui.Menu();
    if (menu) seen = UiDriver::Items(UiDriver::MenuOf(menu));
    ui.Choose(menu, IdOf("Talk"));
  });
  EXPECT_TRUE(applied);
  for (auto& s : seen) printf("[%s]\n", s.c_str());
}

}  // namespace
