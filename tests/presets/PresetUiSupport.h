// Shared pieces of the preset menu and Preset Manager tests: a stand-in for the
// editor page, an engine that records what it was told, and a driver thread
// that works the modal menus and dialogs the test thread runs. Every wait is
// bounded; a driver that cannot find what it waits for records the failure and
// closes whatever is open, so the test thread's modal loop ends.
#pragma once
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "presets/PresetStore.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/TestEngine.h"

// The fourteen setters of the engine interface, one X(Name) each, in index order.
// clang-format off
#define KV_FOR_EACH_SETTER(X) \
  X(Mode) X(Wah) X(LowFreq) X(LowQ) X(LowGain) X(HighFreq) X(HighQ) X(HighGain) X(Tempo) \
  X(Attack) X(Release) X(Threshold) X(Output) X(Mix)
// clang-format on

// The engine with SaveUndo and the fourteen setters logged as "SaveUndo(-2)",
// "SetMix(100,1)", ...
class RecordingEngine : public engine_test::TestEngine {
public:
  std::vector<std::string> calls;
  ParamBlock Values();  // the live values, in index order

  HRESULT STDMETHODCALLTYPE SaveUndo(int controlId) override;
#define KV_DECLARE_SETTER(Name) \
  HRESULT STDMETHODCALLTYPE Set##Name(int value, BOOL fromEditor) override;
  KV_FOR_EACH_SETTER(KV_DECLARE_SETTER)
#undef KV_DECLARE_SETTER

private:
  void Log(const char* name, int value, BOOL fromEditor);
};

// A shown top-level window like the editor page: answers PGM_GETPRESETDATA with the
// engine's current values as a version-3 list, and holds a "Presets" button that
// counts the BTNM_RELEASE messages it gets.
class TestPage {
public:
  explicit TestPage(IQvPlugInProp* engine);
  ~TestPage();
  TestPage(const TestPage&) = delete;
  TestPage& operator=(const TestPage&) = delete;
  HWND Window() const { return window_; }
  HWND Button() const { return button_; }
  int Releases() const;

private:
  HWND window_ = nullptr;
  HWND button_ = nullptr;
};

// Runs body on a second thread while the test thread sits in a modal loop;
// Join waits a bounded time and hands back what the driver recorded as failed.
class UiDriver {
public:
  explicit UiDriver(std::function<void(UiDriver&)> body);
  ~UiDriver();
  // Empty when every step of the body succeeded.
  std::string Join();

  // Waits for the window of a menu opened while no other menu is open.
  HWND Menu();
  // Highlights the item with this command with the arrow keys and chooses it with
  // Enter; returns once the menu is closed.
  void Choose(HWND menuWindow, UINT command);
  // Opens the submenu with this text (arrow keys); returns its window.
  HWND OpenSubmenu(HWND menuWindow, const char* text);
  void EscapeMenu(HWND menuWindow);
  // The menu's items as text: "Add Preset...", "-" for a separator, "Funk>" for a
  // submenu, "*" in front of a radio-checked item, "~" in front of a grayed one.
  static std::vector<std::string> Items(HMENU menu);
  static HMENU MenuOf(HWND menuWindow);

  // Waits for a visible dialog of this process with that title.
  HWND Dialog(const char* title);
  // Waits until the window is gone.
  void Gone(HWND window);
  // Posts the button's click (WM_COMMAND) to the dialog: for commands that open
  // another modal window.
  void Click(HWND dialog, int id);
  // Sends it and returns once the dialog has handled it.
  void Press(HWND dialog, int id);
  void SetText(HWND dialog, int id, const char* text);
  // Files: types the path into the system's file dialog and presses its OK.
  void ChooseFile(HWND fileDialog, const std::string& path);
  // The text of the file dialog's file name field.
  std::string FileName(HWND fileDialog);

  // Tree items by path of texts from the root's children: "Funk/Slow", "Talk";
  // "" is the root. Null (and a recorded failure) when there is none.
  HTREEITEM Item(HWND tree, const std::string& path);
  void Select(HWND tree, HTREEITEM item);
  // Mouse messages posted at the middle of the item's text.
  void DoubleClick(HWND tree, HTREEITEM item);
  void RightClick(HWND tree, HTREEITEM item);
  // Returns once the tree has handled every message posted to it before.
  void Settle(HWND tree);

  // Polls until the condition holds; records a failure named what when it does not.
  void WaitFor(const std::function<bool()>& condition, const char* what);

  void Fail(const std::string& what);
  bool Failed() const { return !failure_.empty(); }

private:
  static DWORD WINAPI Run(void* self);
  void CloseEverything();
  // Posts a key to the open menu. A submenu's window is destroyed when it closes,
  // and with it the messages queued for it, while the menu loop goes on to remove
  // the key it handled from the queue: a key posted to the submenu then takes the
  // next key with it. The top menu's window lives as long as the menu does.
  void PostMenuKey(HWND menuWindow, WPARAM key);
  bool Highlight(HWND menuWindow, HMENU menu, int position);

  std::function<void(UiDriver&)> body_;
  HANDLE thread_ = nullptr;
  std::string failure_;
  HWND topMenu_ = nullptr;  // of the menu Menu found last
};

// A modal step of the test thread runs while driver works it.
std::string Drive(const std::function<void()>& modal, std::function<void(UiDriver&)> driver);

struct PresetEntry {
  const char* name;
  const char* bank;
  const char* data;
  int version;
};
// A preset file of the own identifier holding the presets, in this order.
void WritePresetFile(const std::string& path, const std::vector<PresetEntry>& presets);

// A tree as lines: two spaces of indent per level, the item's text, and " *" after
// the selected item.
std::vector<std::string> TreeLines(HWND tree);

// A store on a preset file in a temporary folder, with a page stand-in over a
// recording engine (holding a new filter's values) and the message seam recorded.
class PresetUiTest : public ::testing::Test {
protected:
  PresetUiTest();
  void Load(const std::vector<PresetEntry>& presets);
  int IdOf(const char* name) const;

  RecordingEngine engine;
  TestPage page;
  PresetStore store;
  MessageRecorder messages;
  TempFolder folder;
  std::string path;
};
