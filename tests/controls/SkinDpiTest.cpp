// CreateControlFont on a display of 120 DPI: the prefix's logical DPI is raised for one
// child process of this program and put back at once. This program runs alone (RUN_SERIAL)
// so that no other test starts while the setting is changed.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include "controls/SkinDraw.h"

namespace {

const char kDesktopKey[] = "Control Panel\\Desktop";
const char kChildVariable[] = "KV_DPI_CHILD";

// Sets LogPixels for the life of the object and restores what was there (or nothing).
class LogPixelsOverride {
public:
  explicit LogPixelsOverride(DWORD dpi) {
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                        nullptr, &key_, nullptr) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    DWORD size = sizeof old_;
    had_ = RegQueryValueExA(key_, "LogPixels", nullptr, &type_, old_, &size) == ERROR_SUCCESS;
    oldSize_ = size;
    set_ = RegSetValueExA(key_, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                          sizeof dpi) == ERROR_SUCCESS;
  }
  ~LogPixelsOverride() {
    if (!key_) return;
    if (had_)
      RegSetValueExA(key_, "LogPixels", 0, type_, old_, oldSize_);
    else
      RegDeleteValueA(key_, "LogPixels");
    RegCloseKey(key_);
  }
  bool ok() const { return set_; }

private:
  HKEY key_ = nullptr;
  bool had_ = false, set_ = false;
  DWORD type_ = 0, oldSize_ = 0;
  BYTE old_[64] = {};
};

DWORD RunChild() {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  char cmd[MAX_PATH + 64];
  snprintf(cmd, sizeof cmd, "\"%s\" --gtest_filter=ControlFontChild.*", exe);
  SetEnvironmentVariableA(kChildVariable, "1");
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  BOOL started =
      CreateProcessA(nullptr, cmd, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableA(kChildVariable, nullptr);
  if (!started) return 1000;
  WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 1001;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

}  // namespace

TEST(CreateControlFont, NewArialFontAtOneHundredTwentyDpi) {
  DWORD code;
  {
    LogPixelsOverride dpi(120);
    ASSERT_TRUE(dpi.ok());
    code = RunChild();
  }
  EXPECT_EQ(code, 0u) << "the child's checks failed (see its output above)";
}

// Runs only in the child, at 120 DPI.
TEST(ControlFontChild, At120Dpi) {
  if (!GetEnvironmentVariableA(kChildVariable, nullptr, 0)) GTEST_SKIP() << "child only";
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 120);
  HFONT font = CreateControlFont(dc);
  ASSERT_NE(font, nullptr);
  EXPECT_NE(font, GetStockObject(DEFAULT_GUI_FONT));
  LOGFONTA lf;
  ASSERT_EQ(GetObjectA(font, sizeof lf, &lf), int(sizeof lf));
  EXPECT_EQ(lf.lfHeight, 14);
  EXPECT_EQ(lf.lfWidth, 0);
  EXPECT_EQ(lf.lfWeight, 400);
  EXPECT_EQ(lf.lfItalic, 0);
  EXPECT_EQ(lf.lfCharSet, 0);
  EXPECT_STREQ(lf.lfFaceName, "Arial");
  DeleteObject(font);
  DeleteDC(dc);
}
