// The editor page in the system's property frame, opened the way a host opens it: the
// filter's ISpecifyPropertyPages, then OleCreatePropertyFrame. Runs on both builds, so a
// 64-bit host's frame shows the page too.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <olectl.h>
#include <cwchar>
#include <string>
#include "kvGuids.h"
#include "tests/support/Server.h"
#include "tests/support/HrCheck.h"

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
  std::wstring tab;  // the first tab's title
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

// Waits for the frame and the page inside it, notes what it found, then cancels the frame.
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
  if (watch->frame) PostMessageW(watch->frame, WM_COMMAND, IDCANCEL, 0);
  return 0;
}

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
  ASSERT_HR(S_OK, OleInitialize(nullptr));
  const ServerModule& server = TheServer();
  ASSERT_TRUE(server.getClassObject) << "cannot load " << ServerPath();

  // The frame creates the page by class identifier; this process offers the server's
  // factory for it, so no registration is needed.
  IClassFactory* pages = nullptr;
  ASSERT_HR(S_OK, server.getClassObject(CLSID_kvWahwahPropPage, IID_IClassFactory,
                                        reinterpret_cast<void**>(&pages)));
  DWORD cookie = 0;
  ASSERT_HR(S_OK, CoRegisterClassObject(CLSID_kvWahwahPropPage, pages, CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie));
  const std::wstring title = PageTitle(pages);

  IUnknown* filter = nullptr;
  ASSERT_HR(S_OK, CreateFilter(nullptr, IID_IUnknown, reinterpret_cast<void**>(&filter)));
  ISpecifyPropertyPages* specify = nullptr;
  ASSERT_HR(S_OK,
            filter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify)));
  CAUUID ids = {};
  ASSERT_HR(S_OK, specify->GetPages(&ids));
  specify->Release();
  ASSERT_EQ(1u, ids.cElems);
  EXPECT_TRUE(ids.pElems[0] == CLSID_kvWahwahPropPage);

  FrameWatch watch;
  watch.server = server.module;
  HANDLE watcher = CreateThread(nullptr, 0, WatchFrame, &watch, 0, nullptr);
  ASSERT_NE(nullptr, watcher);
  const HRESULT shown = OleCreatePropertyFrame(nullptr, 40, 40, kCaption, 1, &filter, ids.cElems,
                                               ids.pElems, 0, 0, nullptr);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(watcher, kFrameWaitMs + 5000));
  CloseHandle(watcher);
  CoTaskMemFree(ids.pElems);

  EXPECT_HR(S_OK, shown);
  EXPECT_NE(nullptr, watch.frame) << "no frame window titled with the caption";
  EXPECT_NE(nullptr, watch.page) << "no window of the page inside the frame";
  EXPECT_TRUE(watch.pageVisible);
  EXPECT_GT(watch.pageRect.right - watch.pageRect.left, 100);
  EXPECT_GT(watch.pageRect.bottom - watch.pageRect.top, 100);
  EXPECT_EQ(title, watch.tab) << "the frame's tab does not carry the page's title";

  filter->Release();
  CoRevokeClassObject(cookie);
  pages->Release();
  OleUninitialize();
}

}  // namespace
