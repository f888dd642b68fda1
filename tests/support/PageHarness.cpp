/*
 * Drives the editor's property page in a real window, so that a test can read its controls, send
 * it messages and compare them with the engine's values. Open gets the filter and the page from
 * the DLL's class factories, and the methods that work on controls need the window that Activate
 * finds. Param and SetParam call the engine interface directly, while Tick, Command and
 * ClickButton go through window messages. The waiting functions pump this thread's queue so that
 * its windows keep working meanwhile. Close ends a session but leaves the shared parent window for
 * the next one.
 */
#include "tests/support/PageHarness.h"

#include <stdio.h>
#include <vector>

#include "ResourceIds.h"
#include "controls/PushButton.h"
#include "controls/Slider.h"
#include "editor/PageTables.h"
#include "kvGuids.h"
#include "tests/support/Server.h"

IBaseFilter* NewFilter() {
  IBaseFilter* filter = nullptr;
  if (FAILED(CreateFilter(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter))))
    return nullptr;
  return filter;
}

IPropertyPage* NewPage() {
  const ServerModule& server = TheServer();
  if (!server.getClassObject) return nullptr;
  IClassFactory* factory = nullptr;
  if (FAILED(server.getClassObject(CLSID_kvWahwahPropPage, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory))))
    return nullptr;
  IPropertyPage* page = nullptr;
  // The result is not checked: page starts as null, so a failed creation reaches the caller as
  // null. The factory is released either way.
  factory->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&page));
  factory->Release();
  return page;
}

namespace {

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// One parent for the whole program: destroying a top-level window costs Wine about
// two seconds here.
HWND MakeParent() {
  static HWND parent = nullptr;
  // IsWindow catches a parent that was destroyed meanwhile; a new one is then created from the
  // class already registered.
  if (parent && IsWindow(parent)) return parent;
  static ATOM atom = 0;
  // A class name can be registered only once per module, so the atom is kept across calls.
  if (!atom) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "kvEditorTestParent";
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    atom = RegisterClassA(&wc);
  }
  // This is the wanted client area, the same size that Activate gives the page. AdjustWindowRect
  // moves left and top below zero to fit the frame, so the window's size has to be taken as
  // differences.
  RECT r = {0, 0, 428, 330};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  parent = CreateWindowExA(0, "kvEditorTestParent", "kv editor test",
                           WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  return parent;
}

}  // namespace

// A false return leaves whatever was already created in the members; Close copes with a partly
// opened page, since it tests each pointer.
bool PageUnderTest::Open(bool connectFirst) {
  filter = NewFilter();
  page = NewPage();
  if (!filter || !page) return false;
  filter->QueryInterface(IID_IQvPlugInProp, reinterpret_cast<void**>(&engine));
  parent = MakeParent();
  if (!parent) return false;
  IUnknown* object = filter;
  if (connectFirst && FAILED(page->SetObjects(1, &object))) return false;
  if (!Activate()) return false;
  if (!connectFirst && FAILED(page->SetObjects(1, &object))) return false;
  return true;
}

bool PageUnderTest::Activate(bool show) {
  RECT rect = {0, 0, 428, 330};
  if (FAILED(page->Activate(parent, &rect, FALSE))) return false;
  // IPropertyPage does not hand out its window, so the dialog is searched for among the parent's
  // descendants. Finding none makes Activate return false.
  window = FindPageWindow(parent);
  if (show) {
    page->Show(SW_SHOW);
    PumpMessages(20);
  }
  return window != nullptr;
}

void PageUnderTest::Deactivate() {
  // The window doubles as the mark of an active page: it is cleared below, so Close after an
  // explicit Deactivate does not deactivate twice.
  if (page && window) page->Deactivate();
  window = nullptr;
}

void PageUnderTest::Close() {
  Deactivate();
  if (page) {
    // Zero objects tells the page to let go of the filter before the harness drops its own
    // references.
    page->SetObjects(0, nullptr);
    page->Release();
  }
  if (engine) engine->Release();
  if (filter) filter->Release();
  page = nullptr;
  engine = nullptr;
  filter = nullptr;
  parent = nullptr;
  PumpMessages(10);
}

std::string PageUnderTest::Text(int id) const {
  char text[256] = "";
  GetWindowTextA(Control(id), text, sizeof(text));
  return text;
}

int PageUnderTest::SliderValue(int id) const {
  return static_cast<int>(SendMessageA(Control(id), SLDM_GETVALUE, 0, 0));
}

int PageUnderTest::Param(int index) const {
  // The index picks a pair of member function pointers, called on the engine. It is not
  // range-checked, and the engine must have been obtained by Open.
  int value = 0;
  (engine->*kParamAccessors[index].get)(&value);
  return value;
}

void PageUnderTest::SetParam(int index, int value, BOOL fromEditor) const {
  (engine->*kParamAccessors[index].set)(value, fromEditor);
}

void PageUnderTest::RefreshAll() const {
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_ENGINE_NOTIFY, 100), 0);
}

void PageUnderTest::Tick(int count) const {
  // Sending the timer message directly runs the refresh before SendMessageA returns, so a test
  // need not wait for real time to pass.
  for (int i = 0; i < count; ++i) SendMessageA(window, WM_TIMER, IDT_REFRESH, 0);
}

void PageUnderTest::Command(int id, int code) const {
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Control(id)));
}

void PageUnderTest::ClickButton(int id) const {
  HWND button = Control(id);
  SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

bool PageUnderTest::Lit(int id) const {
  return SendMessageA(Control(id), BTNM_GETCHECK, 0, 0) != 0;
}

// The condition is tested again after settling, so one that held only briefly yields false. If it
// first holds after 30 ms, the default settleMs of 100 makes the call last about 130 ms.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs, DWORD settleMs) {
  const DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < timeoutMs) PumpMessages(10);
  PumpMessages(settleMs);
  return done();
}

// The queue is drained at least once: with ms 0 the waiting messages are handled and the loop
// breaks before any wait. The unsigned tick difference stays right when GetTickCount wraps.
void PumpMessages(DWORD ms) {
  const DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (GetTickCount() - start >= ms) break;
    // New input ends this wait early, and the 5 ms cap brings the loop back to its time check when
    // nothing arrives.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  } while (GetTickCount() - start < ms);
}

namespace {

struct WindowQuery {
  const char* className;
  const char* title;
  HWND found;
};

// Returning TRUE goes on to the next window, FALSE stops at the match. A null title or class name
// is not compared; when both are given, both must match.
BOOL CALLBACK MatchWindow(HWND window, LPARAM lParam) {
  WindowQuery* q = reinterpret_cast<WindowQuery*>(lParam);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  char text[256] = "";
  if (q->title) {
    GetWindowTextA(window, text, sizeof(text));
    if (strcmp(text, q->title) != 0) return TRUE;
  }
  if (q->className) {
    GetClassNameA(window, text, sizeof(text));
    if (strcmp(text, q->className) != 0) return TRUE;
  }
  q->found = window;
  return FALSE;
}

BOOL CALLBACK FindPageChild(HWND window, LPARAM lParam) {
  // GetDlgItem looks only at direct children, so a window further up that merely contains the
  // dialog does not match.
  if (GetDlgItem(window, IDC_BYPASS) && GetDlgItem(window, IDC_CLIP_LIGHT_1)) {
    *reinterpret_cast<HWND*>(lParam) = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CountChildren(HWND, LPARAM lParam) {
  ++*reinterpret_cast<int*>(lParam);
  return TRUE;
}

BOOL CALLBACK CountTopLevel(HWND window, LPARAM lParam) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != GetCurrentProcessId()) return TRUE;
  int* count = reinterpret_cast<int*>(lParam);
  ++*count;
  // The same counter goes on to the children, and EnumChildWindows also visits nested ones: a
  // top-level window with three descendants adds 4. Hidden windows count too.
  EnumChildWindows(window, CountChildren, lParam);
  return TRUE;
}

}  // namespace

HWND WaitForWindow(const char* className, const char* title, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    WindowQuery q = {className, title, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&q));
    if (q.found) return q.found;
    // The time is checked after the search, so even a timeout of 0 looks once.
    if (GetTickCount() - start > timeoutMs) return nullptr;
    PumpMessages(10);
  }
}

HWND FindPageWindow(HWND frame) {
  HWND found = nullptr;
  EnumChildWindows(frame, FindPageChild, reinterpret_cast<LPARAM>(&found));
  return found;
}

std::string At(POINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

int DragWithPointer(POINT from, int dx, int dy) {
  // The -- keeps a negative offset from being read as an option. The step is used twice, so a drag
  // from 100 50 with dx 10 and dy 0 ends at 120 50.
  const std::string step =
      "sleep 0.1 mousemove_relative -- " + std::to_string(dx) + " " + std::to_string(dy) + " ";
  return RunUnix("xdotool mousemove " + At(from) + " mousedown 1 " + step + step +
                 "sleep 0.1 mouseup 1");
}

int CountProcessWindows() {
  int count = 0;
  EnumWindows(CountTopLevel, reinterpret_cast<LPARAM>(&count));
  return count;
}
