// The editor page in the system's property frame, opened the way a host opens it: the
// filter's ISpecifyPropertyPages, then OleCreatePropertyFrame; and reached there by
// keyboard. Runs on both builds, so a 64-bit host's frame shows the page too.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <olectl.h>
#include <stdio.h>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>
#include "kvGuids.h"
#include "tests/support/HrCheck.h"
#include "tests/support/Server.h"
#include "tests/support/UnixCommand.h"

namespace {

const wchar_t kCaption[] = L"kv frame test";
const DWORD kFrameWaitMs = 10000;

// What a second thread sees of the frame while the host's thread sits in its modal loop.
struct FrameWatch {
  HMODULE server = nullptr;
  HWND frame = nullptr;
  HWND page = nullptr;  // the first window in the frame that the server's module made
  bool pageVisible = false;
  RECT pageRect = {};
  std::wstring tab;                            // the first tab's title
  std::function<void(FrameWatch&)> whileOpen;  // runs on the watching thread
};

BOOL CALLBACK FindFrame(HWND window, LPARAM param) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t title[128] = {};
  GetWindowTextW(window, title, 128);
  if (process != GetCurrentProcessId() || !wcsstr(title, kCaption)) return TRUE;
  reinterpret_cast<FrameWatch*>(param)->frame = window;
  return FALSE;
}

BOOL CALLBACK FindPage(HWND window, LPARAM param) {
  FrameWatch* watch = reinterpret_cast<FrameWatch*>(param);
  wchar_t cls[64] = {};
  GetClassNameW(window, cls, 64);
  if (!lstrcmpiW(cls, WC_TABCONTROLW) && watch->tab.empty()) {
    wchar_t text[128] = {};
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 128;
    if (SendMessageW(window, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) watch->tab = text;
  }
  if (!watch->page &&
      reinterpret_cast<HMODULE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)) == watch->server) {
    watch->page = window;
    watch->pageVisible = IsWindowVisible(window) != FALSE;
    GetWindowRect(window, &watch->pageRect);
  }
  return TRUE;
}

// Waits for the frame and the page inside it, notes what it found, runs the test's work
// while the frame is open (when the page showed), then cancels the frame.
DWORD WINAPI WatchFrame(void* param) {
  FrameWatch* watch = static_cast<FrameWatch*>(param);
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < kFrameWaitMs) {
    Sleep(50);
    if (!watch->frame) EnumWindows(FindFrame, reinterpret_cast<LPARAM>(watch));
    if (!watch->frame) continue;
    EnumChildWindows(watch->frame, FindPage, reinterpret_cast<LPARAM>(watch));
    if (watch->page && watch->pageVisible) break;
    watch->page = nullptr;  // not shown yet: look again
  }
  if (watch->page && watch->pageVisible && watch->whileOpen) watch->whileOpen(*watch);
  if (watch->frame) PostMessageW(watch->frame, WM_COMMAND, IDCANCEL, 0);
  return 0;
}

// The server's page class offered by this process (no registration needed), and a
// filter to show; the frame runs modally on this thread while a second one watches.
class FrameHost {
public:
  FrameHost() {
    ok_ = SUCCEEDED(OleInitialize(nullptr));
    const ServerModule& server = TheServer();
    ok_ = ok_ && server.getClassObject &&
          SUCCEEDED(server.getClassObject(CLSID_kvWahwahPropPage, IID_IClassFactory,
                                          reinterpret_cast<void**>(&pages_))) &&
          SUCCEEDED(CoRegisterClassObject(CLSID_kvWahwahPropPage, pages_, CLSCTX_INPROC_SERVER,
                                          REGCLS_MULTIPLEUSE, &cookie_)) &&
          SUCCEEDED(CreateFilter(nullptr, IID_IUnknown, reinterpret_cast<void**>(&filter_)));
  }
  ~FrameHost() {
    if (filter_) filter_->Release();
    if (cookie_) CoRevokeClassObject(cookie_);
    if (pages_) pages_->Release();
    OleUninitialize();
  }
  bool Ok() const { return ok_; }
  IClassFactory* Pages() const { return pages_; }
  IUnknown* Filter() const { return filter_; }
  // Shows the frame over the filter with these pages until the watch cancels it.
  HRESULT Show(FrameWatch* watch, ULONG pageCount, CLSID* pageIds) {
    watch->server = TheServer().module;
    HANDLE watcher = CreateThread(nullptr, 0, WatchFrame, watch, 0, nullptr);
    if (!watcher) return E_FAIL;
    IUnknown* objects[1] = {filter_};
    const HRESULT shown = OleCreatePropertyFrame(nullptr, 40, 40, kCaption, 1, objects, pageCount,
                                                 pageIds, 0, 0, nullptr);
    const DWORD waited = WaitForSingleObject(watcher, kFrameWaitMs + 60000);
    CloseHandle(watcher);
    return waited == WAIT_OBJECT_0 ? shown : E_ABORT;
  }

private:
  bool ok_ = false;
  IClassFactory* pages_ = nullptr;
  DWORD cookie_ = 0;
  IUnknown* filter_ = nullptr;
};

std::wstring PageTitle(IClassFactory* pages) {
  IPropertyPage* page = nullptr;
  if (FAILED(pages->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&page))))
    return L"<no page>";
  PROPPAGEINFO info = {};
  info.cb = sizeof(info);
  std::wstring title = L"<no title>";
  if (SUCCEEDED(page->GetPageInfo(&info)) && info.pszTitle) title = info.pszTitle;
  CoTaskMemFree(info.pszTitle);
  CoTaskMemFree(info.pszDocString);
  CoTaskMemFree(info.pszHelpFile);
  page->Release();
  return title;
}

TEST(PropertyFrame, ThePageOpensInTheSystemsFrame) {
  FrameHost host;
  ASSERT_TRUE(host.Ok()) << "cannot load " << ServerPath() << " or create its objects";
  const std::wstring title = PageTitle(host.Pages());

  ISpecifyPropertyPages* specify = nullptr;
  ASSERT_HR(S_OK, host.Filter()->QueryInterface(IID_ISpecifyPropertyPages,
                                                reinterpret_cast<void**>(&specify)));
  CAUUID ids = {};
  ASSERT_HR(S_OK, specify->GetPages(&ids));
  specify->Release();
  ASSERT_EQ(1u, ids.cElems);
  EXPECT_TRUE(ids.pElems[0] == CLSID_kvWahwahPropPage);

  FrameWatch watch;
  EXPECT_HR(S_OK, host.Show(&watch, ids.cElems, ids.pElems));
  CoTaskMemFree(ids.pElems);

  EXPECT_NE(nullptr, watch.frame) << "no frame window titled with the caption";
  EXPECT_NE(nullptr, watch.page) << "no window of the page inside the frame";
  EXPECT_TRUE(watch.pageVisible);
  EXPECT_GT(watch.pageRect.right - watch.pageRect.left, 100);
  EXPECT_GT(watch.pageRect.bottom - watch.pageRect.top, 100);
  EXPECT_EQ(title, watch.tab) << "the frame's tab does not carry the page's title";
}

// Every window the frame's thread gives the focus to, noted by a hook on that thread as
// it happens (the dialog manager sets the focus with SetFocus), so that no step is
// missed however late the thread handles a key.
struct FocusLog {
  CRITICAL_SECTION lock;
  std::vector<HWND> windows;
  FocusLog() { InitializeCriticalSection(&lock); }
  ~FocusLog() { DeleteCriticalSection(&lock); }
  size_t Count() {
    EnterCriticalSection(&lock);
    const size_t n = windows.size();
    LeaveCriticalSection(&lock);
    return n;
  }
};
FocusLog g_focusLog;

LRESULT CALLBACK NoteFocus(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_SETFOCUS && wParam) {
    EnterCriticalSection(&g_focusLog.lock);
    HWND window = reinterpret_cast<HWND>(wParam);
    if (g_focusLog.windows.empty() || g_focusLog.windows.back() != window)
      g_focusLog.windows.push_back(window);
    LeaveCriticalSection(&g_focusLog.lock);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Presses the key through the X server (xdotool) presses times and returns each
// window the focus moved to, in order; empty when xdotool failed.
std::vector<HWND> FocusWalk(HWND frame, const std::string& key, int presses) {
  HHOOK hook =
      SetWindowsHookExA(WH_CBT, NoteFocus, nullptr, GetWindowThreadProcessId(frame, nullptr));
  if (!hook) return {};
  EnterCriticalSection(&g_focusLog.lock);
  g_focusLog.windows.clear();
  LeaveCriticalSection(&g_focusLog.lock);
  std::string command = "xdotool key --delay 20";
  for (int i = 0; i < presses; ++i) command += " " + key;
  const int code = RunUnix(command);
  // The last keys may still wait in the frame's queue.
  size_t seen = g_focusLog.Count();
  for (DWORD quietSince = GetTickCount(); GetTickCount() - quietSince < 300; Sleep(20)) {
    const size_t now = g_focusLog.Count();
    if (now != seen) quietSince = GetTickCount();
    seen = now;
  }
  UnhookWindowsHookEx(hook);
  EnterCriticalSection(&g_focusLog.lock);
  std::vector<HWND> walk = g_focusLog.windows;
  LeaveCriticalSection(&g_focusLog.lock);
  if (code != 0) walk.clear();
  return walk;
}

// The page's own tab stops in their order (its children in creation order, as the
// dialog manager walks them), those that take the focus now.
std::vector<HWND> TabStops(HWND page) {
  std::vector<HWND> stops;
  for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if ((GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(child) &&
        IsWindowEnabled(child))
      stops.push_back(child);
  return stops;
}

std::string Describe(HWND window, HWND page) {
  if (!window) return "none";
  char text[64] = {};
  const int id = GetDlgCtrlID(window);
  GetClassNameA(window, text, sizeof text);
  char handle[32];
  snprintf(handle, sizeof handle, " %p", static_cast<void*>(window));
  return std::string(IsChild(page, window) ? "page " : "frame ") + text + " " + std::to_string(id) +
         handle;
}

// Tab from the frame's buttons walks into the page, through every tab stop of it in
// order and out again; Shift+Tab walks the same way back. Real keys, through the X
// server as a user types them.
TEST(PropertyFrame, TabAndShiftTabWalkThroughThePage) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
  FrameHost host;
  ASSERT_TRUE(host.Ok()) << "cannot load " << ServerPath() << " or create its objects";
  // Windows described while the frame is open: "page <class> <id>" or "frame ...".
  std::vector<std::string> stops, forward, backward;
  FrameWatch watch;
  watch.whileOpen = [&](FrameWatch& w) {
    Sleep(300);  // the page's first ticks
    const std::vector<HWND> stopWindows = TabStops(w.page);
    for (HWND stop : stopWindows) stops.push_back(Describe(stop, w.page));
    // From anywhere in the page out to the frame, through the frame's own windows, and
    // the page once more.
    const int presses = 2 * static_cast<int>(stopWindows.size()) + 8;
    for (HWND focus : FocusWalk(w.frame, "Tab", presses))
      forward.push_back(Describe(focus, w.page));
    for (HWND focus : FocusWalk(w.frame, "shift+Tab", presses))
      backward.push_back(Describe(focus, w.page));
  };
  CLSID pageIds[1] = {CLSID_kvWahwahPropPage};
  EXPECT_HR(S_OK, host.Show(&watch, 1, pageIds));
  ASSERT_NE(nullptr, watch.page) << "no page in the frame";
  ASSERT_GT(stops.size(), 10u) << "the page shows too few controls that take the focus";

  // Each walk, once it comes from the frame into the page, holds every stop once, in a
  // row, and then leaves for a window of the frame.
  auto inPage = [](const std::string& d) { return d.compare(0, 5, "page ") == 0; };
  auto check = [&](const std::vector<std::string>& walk, bool reverse, const char* what) {
    std::vector<std::string> expected = stops;
    if (reverse) expected.assign(stops.rbegin(), stops.rend());
    std::string seen;
    for (const std::string& d : walk) seen += "\n  " + d;
    // The walk may start inside the page (where the frame put the focus): the stops
    // are counted from the first entry into the page from the frame.
    size_t first = 0;
    while (first < walk.size() && inPage(walk[first])) ++first;
    while (first < walk.size() && !inPage(walk[first])) ++first;
    ASSERT_LT(first, walk.size()) << what << " never reached the page:" << seen;
    ASSERT_LE(first + expected.size() + 1, walk.size())
        << what << " did not leave the page:" << seen;
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(expected[i], walk[first + i]) << what << ", stop " << i << ":" << seen;
    EXPECT_FALSE(inPage(walk[first + expected.size()]))
        << what << " went on inside the page:" << seen;
  };
  check(forward, false, "Tab");
  check(backward, true, "Shift+Tab");
}

}  // namespace
