// The built help file as the editor's Help opens it: HtmlHelpA from the system's HTML
// Help control (hhctrl.ocx, export ordinal 14) with HH_DISPLAY_TOPIC gives a window
// titled with the file's title, and no window for a file that is not there.
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include "tests/support/Server.h"

namespace {

const char kHelpFileName[] = "VelunorkvWahwah.chm";
const char kHelpTitle[] = "kv:Wahwah Help";  // the Title of help/VelunorkvWahwah.hhp
const UINT kDisplayTopic = 0;                // HH_DISPLAY_TOPIC

typedef HWND(WINAPI* HtmlHelpAFn)(HWND, LPCSTR, UINT, DWORD_PTR);

HtmlHelpAFn HtmlHelpFunction() {
  static HtmlHelpAFn fn = [] {
    HMODULE control = LoadLibraryA("hhctrl.ocx");
    return control ? reinterpret_cast<HtmlHelpAFn>(
                         reinterpret_cast<void*>(GetProcAddress(control, MAKEINTRESOURCEA(14))))
                   : nullptr;
  }();
  return fn;
}

std::string WindowTitle(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Lets the help window finish what it posted to itself before it goes.
void PumpMessages() {
  MSG msg;
  for (int i = 0; i < 50 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

TEST(HelpFile, LiesBesideTheServerAndOpensWithItsTitle) {
  HtmlHelpAFn htmlHelp = HtmlHelpFunction();
  ASSERT_NE(htmlHelp, nullptr) << "hhctrl.ocx or its ordinal 14 is missing";
  const std::string path = ExeFolder() + "\\" + kHelpFileName;
  ASSERT_NE(GetFileAttributesA(ServerPath().c_str()), INVALID_FILE_ATTRIBUTES) << ServerPath();
  ASSERT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << path << " was not built";

  HWND window = htmlHelp(GetDesktopWindow(), path.c_str(), kDisplayTopic, 0);
  ASSERT_NE(window, nullptr) << "HtmlHelpA gave no window for " << path;
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(WindowTitle(window), kHelpTitle);
  PumpMessages();
  DestroyWindow(window);
  PumpMessages();
  EXPECT_FALSE(IsWindow(window));
}

TEST(HelpFile, MissingFileGivesNoWindow) {
  HtmlHelpAFn htmlHelp = HtmlHelpFunction();
  ASSERT_NE(htmlHelp, nullptr);
  const std::string path = ExeFolder() + "\\no-such-help-file.chm";
  ASSERT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(htmlHelp(GetDesktopWindow(), path.c_str(), kDisplayTopic, 0), nullptr);
}

}  // namespace
