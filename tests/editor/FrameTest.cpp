// The page in the system's property frame, opened with OleCreatePropertyFrame on a
// second thread as a host opens it, and driven there with real pointer input.
#include <gtest/gtest.h>

#include <medparam.h>
#include <olectl.h>

#include <atomic>
#include <string>
#include <thread>

#include "HostInterfaces.h"
#include "ResourceIds.h"
#include "controls/PushButton.h"
#include "kvGuids.h"
#include "tests/support/PageHarness.h"
#include "tests/editor/RecordingCallback.h"
#include "tests/support/Server.h"
#include "tests/support/HrCheck.h"

namespace {

// The fixture registers the page's class for the current user, creates the filter on the test's
// thread and starts a second thread that stays inside OleCreatePropertyFrame until the dialog
// closes. The test's thread finds the page by searching the top-level windows and from then on
// works through window handles. TearDown cancels the frame and waits for frameDone before it joins
// the thread and reads frameResult, pumping messages all the while.
const char kPageKey[] = "Software\\Classes\\CLSID\\{B654CD81-1CD2-4E70-8FB9-017CCC52ED68}";

// The frame creates the page by its class: registered for this user while the test runs,
// so that the test needs no registration of the server.
struct PageClassRegistration {
  PageClassRegistration() {
    HKEY key = nullptr;
    const std::string subkey = std::string(kPageKey) + "\\InprocServer32";
    if (RegCreateKeyExA(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != 0)
      return;
    const std::string path = ServerPath();
    // The null name writes the key's default value, where COM looks for the server's path. The
    // size of a REG_SZ includes the terminating null, hence the + 1, and the 5 for "Both" below.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
    // "Both" lets COM create the page directly in the frame thread's own apartment.
    RegSetValueExA(key, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>("Both"), 5);
    RegCloseKey(key);
  }
  ~PageClassRegistration() { RegDeleteTreeA(HKEY_CURRENT_USER, kPageKey); }
};

BOOL CALLBACK FindInTopLevel(HWND window, LPARAM lParam) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  // Returning TRUE continues the enumeration and FALSE ends it, so the first page found in this
  // process is the one reported through lParam.
  if (pid != GetCurrentProcessId()) return TRUE;
  if (HWND page = FindPageWindow(window)) {
    *reinterpret_cast<HWND*>(lParam) = page;
    return FALSE;
  }
  return TRUE;
}

// While the frame opens, it activates itself and the test's own windows must answer:
// every wait here pumps this thread's messages.
HWND WaitForFramePage(DWORD timeoutMs) {
  // The unsigned difference of tick counts stays right even when GetTickCount wraps to zero during
  // the wait.
  const DWORD start = GetTickCount();
  HWND page = nullptr;
  while (!page && GetTickCount() - start < timeoutMs) {
    EnumWindows(FindInTopLevel, reinterpret_cast<LPARAM>(&page));
    if (!page) PumpMessages(10);
  }
  return page;
}

class FrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    filter = NewFilter();
    ASSERT_TRUE(filter);
    ASSERT_HR(S_OK, filter->QueryInterface(IID_IQvPlugInProp, reinterpret_cast<void**>(&engine)));
    IUnknown* object = filter;
    frameThread = std::thread([this, object] {
      CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      IUnknown* objects[1] = {object};
      CLSID pages[1] = {CLSID_kvWahwahPropPage};
      frameResult =
          OleCreatePropertyFrame(nullptr, 0, 0, L"kv", 1, objects, 1, pages, 0, 0, nullptr);
      CoUninitialize();
      // Set last, so that a true value means frameResult is written and the join can only be
      // short.
      frameDone = true;
    });
    page = WaitForFramePage(10000);
    ASSERT_TRUE(page) << "no page in a frame";
    frame = GetAncestor(page, GA_ROOT);
    PumpMessages(300);  // the first ticks and paints
  }
  void TearDown() override {
    // Posted because the frame belongs to the other thread. If SetUp found no page, frame is still
    // null and there is nothing to cancel.
    if (frame) PostMessageA(frame, WM_COMMAND, IDCANCEL, 0);
    const DWORD start = GetTickCount();
    while (!frameDone && GetTickCount() - start < 15000) PumpMessages(20);
    if (frameDone)
      frameThread.join();
    else
      frameThread.detach();  // the watchdog reports the hang
    // Still E_FAIL if the frame never returned, so a hang fails here as well.
    EXPECT_HR(S_OK, frameResult);
    if (engine) engine->Release();
    if (filter) filter->Release();
    CoUninitialize();
  }
  std::string Text(int id) const {
    char text[64] = "";
    GetDlgItemTextA(page, id, text, sizeof(text));
    return text;
  }
  POINT Centre(int id) const {
    RECT r = {};
    GetWindowRect(GetDlgItem(page, id), &r);
    // Screen coordinates, as the pointer tool needs them, not coordinates within the page.
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  // As a member it is constructed before SetUp and destroyed after TearDown, so the class stays
  // registered for as long as the frame is in use.
  PageClassRegistration registration;
  IBaseFilter* filter = nullptr;
  IQvPlugInProp* engine = nullptr;
  std::thread frameThread;
  std::atomic<bool> frameDone{false};
  HRESULT frameResult = E_FAIL;
  HWND page = nullptr;
  HWND frame = nullptr;
};

TEST_F(FrameTest, PageShowsInTheFrameAndAnswersThePointer) {
  RECT pageRect = {};
  GetClientRect(page, &pageRect);
  // The frame may give the page more room than its own 428 by 330, but not less.
  EXPECT_LE(428, pageRect.right);
  EXPECT_LE(330, pageRect.bottom);
  EXPECT_EQ("Auto Wah", Text(IDC_MODE));
  EXPECT_EQ("784", Text(IDC_LOWFREQ_FIELD));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, IDC_PEAK_READOUT)));
  // Placed after the checks that need no pointer, so those still run where the tool is missing.
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";

  RecordingCallback recorder;
  ASSERT_HR(S_OK, recorder.ListenTo(filter));

  EXPECT_EQ(0, RunUnix("xdotool mousemove " + At(Centre(IDC_MODE)) + " click 1"));
  // The click arrives through the window system and is handled on the frame's thread, so its
  // effect is awaited rather than expected at once.
  PumpMessagesUntil([&] { return Text(IDC_MODE) != "Auto Wah"; }, 3000);
  EXPECT_EQ("Triggered", Text(IDC_MODE));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_ATTACK_SLIDER)));

  // The Mix slider's thumb sits at the right end (100).
  RECT r = {};
  GetWindowRect(GetDlgItem(page, IDC_MIX_SLIDER), &r);
  const POINT thumb = {r.right - 14, (r.top + r.bottom) / 2 - 2};
  // Drops whatever the mode click recorded, so the capture check below sees the drag alone.
  recorder.calls.clear();
  EXPECT_EQ(0, DragWithPointer(thumb, -10, 0));
  PumpMessagesUntil([&] { return recorder.Count("end") > 0; }, 3000);
  int mix = 0;
  engine->GetMix(&mix);
  EXPECT_LT(mix, 100);
  EXPECT_EQ(std::to_string(mix), Text(IDC_MIX_FIELD));
  EXPECT_TRUE(recorder.OneCaptureOf(13));
}

}  // namespace
