// Before commctrl.h, whose toolbar macros share two of the button's style names.
#include "controls/PushButton.h"

#include "tests/presets/PresetUiSupport.h"

#include <stdio.h>
#include <string.h>

#include "presets/PresetData.h"
#include "tests/support/TestWatchdog.h"
#include "tests/presets/PresetTestSupport.h"

namespace {

const DWORD kWaitMs = 15000;  // for any one window to appear or go, on a busy machine too
const DWORD kPollMs = 10;
const int kMenuSteps = 64;    // arrow presses before giving up on an item
const DWORD kJoinMs = 25000;  // the driver's end: before the test watchdog's

// ---- The page -------------------------------------------------------------------

const char kPageClass[] = "kvPresetUiTestPage";
const char kButtonClass[] = "kvPresetUiTestButton";
// One counter for the whole process, raised by ButtonProc and set back to zero by each new
// TestPage, so it holds the releases seen since the latest page was built.
LONG g_releases = 0;

// Answers the store's request for the current sound: the engine's parameters are formatted as
// preset text and the buffer is handed back through the char** in wParam. The procedure keeps no
// pointer to the buffer, so releasing it falls to the receiver, who gets null when the allocation
// fails.
LRESULT CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    // The engine arrives as the last argument of CreateWindowA. Messages handled before WM_CREATE
    // find the user data still zero.
    SetWindowLongPtrA(
        window, GWLP_USERDATA,
        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    return 0;
  }
  if (message == PGM_GETPRESETDATA) {
    IQvPlugInProp* engine =
        reinterpret_cast<IQvPlugInProp*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    ParamBlock values = {};
    if (engine) engine->GetAllParams(&values);
    char* buffer = PresetDataAlloc(kPresetMadeDataSize);
    if (buffer) FormatPresetData(values, buffer, kPresetMadeDataSize);
    *reinterpret_cast<char**>(wParam) = buffer;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == BTNM_RELEASE) {
    InterlockedIncrement(&g_releases);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// A second registration of the same class name would fail, so the flag lets each TestPage call
// this freely.
void RegisterClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSA cls = {};
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // A class brush given as a system colour must be the colour's index plus one, so that index 0 is
  // not taken for no brush.
  cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  cls.lpfnWndProc = PageProc;
  cls.lpszClassName = kPageClass;
  RegisterClassA(&cls);
  cls.lpfnWndProc = ButtonProc;
  cls.lpszClassName = kButtonClass;
  RegisterClassA(&cls);
}

// ---- Windows of this process -------------------------------------------------------

struct WindowSearch {
  const char* className;
  const char* title;  // nullptr: any
  std::vector<HWND> found;
};

// Menus and dialogs of other programs carry the same system class names, hence the process check.
// The title is read last because reading it sends a message to the window's own thread. Returning
// TRUE throughout keeps the enumeration going to the end.
BOOL CALLBACK CollectWindow(HWND window, LPARAM context) {
  WindowSearch& search = *reinterpret_cast<WindowSearch*>(context);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  char name[64] = {}, title[256] = {};
  GetClassNameA(window, name, sizeof name);
  if (strcmp(name, search.className) != 0) return TRUE;
  GetWindowTextA(window, title, sizeof title);
  if (!search.title || strcmp(title, search.title) == 0) search.found.push_back(window);
  return TRUE;
}

std::vector<HWND> VisibleWindows(const char* className, const char* title) {
  WindowSearch search = {className, title, {}};
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string MenuItemText(HMENU menu, int position) {
  char text[256] = {};
  GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

// Returns -1 when nothing is highlighted, as in a menu just opened. For an item with a submenu,
// GetMenuState puts the submenu's item count in the high byte; MF_HILITE lies in the low byte, so
// the test holds for those items too.
int HighlightedItem(HMENU menu) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_HILITE) return i;
  return -1;
}

}  // namespace

// ---- RecordingEngine -------------------------------------------------------------------

void RecordingEngine::Log(const char* name, int value, BOOL fromEditor) {
  char line[64];
  // Any nonzero fromEditor is written as 1, so expected lines can be compared as plain text: value
  // 5 from the editor ends in "(5,1)".
  snprintf(line, sizeof line, "%s(%d,%d)", name, value, fromEditor ? 1 : 0);
  calls.push_back(line);
}

ParamBlock RecordingEngine::Values() {
  ParamBlock values = {};
  GetAllParams(&values);
  return values;
}

// Goes into the same list as the setters, so a test can check that the undo point comes before the
// change it covers.
HRESULT STDMETHODCALLTYPE RecordingEngine::SaveUndo(int controlId) {
  char line[32];
  snprintf(line, sizeof line, "SaveUndo(%d)", controlId);
  calls.push_back(line);
  return TestEngine::SaveUndo(controlId);
}

// Defines one override per setter: it logs the call under the setter's full name, then passes it
// on, so the engine underneath still changes its values.
#define KV_RECORDED_SETTER(Name)                                                     \
  HRESULT STDMETHODCALLTYPE RecordingEngine::Set##Name(int value, BOOL fromEditor) { \
    Log("Set" #Name, value, fromEditor);                                             \
    return TestEngine::Set##Name(value, fromEditor);                                 \
  }
KV_FOR_EACH_SETTER(KV_RECORDED_SETTER)
#undef KV_RECORDED_SETTER

// ---- TestPage ---------------------------------------------------------------------------

TestPage::TestPage(IQvPlugInProp* engine) {
  RegisterClasses();
  g_releases = 0;
  // The page stores this engine pointer and uses it at each data request, so the engine must
  // outlive the window.
  window_ = CreateWindowA(kPageClass, "Test page", WS_OVERLAPPEDWINDOW, 100, 100, 440, 360, nullptr,
                          nullptr, GetModuleHandleA(nullptr), engine);
  // For a child window the menu argument carries the control id, here 10115.
  button_ = CreateWindowA(kButtonClass, "Presets", WS_CHILD | WS_VISIBLE, 306, 16, 76, 21, window_,
                          reinterpret_cast<HMENU>(10115), GetModuleHandleA(nullptr), nullptr);
}

TestPage::~TestPage() {
  ShowWindow(window_, SW_HIDE);
  DestroyWindow(window_);
}

int TestPage::Releases() const { return static_cast<int>(g_releases); }

// ---- UiDriver ---------------------------------------------------------------------------

UiDriver::UiDriver(std::function<void(UiDriver&)> body) : body_(std::move(body)) {
  // The thread may run before this constructor returns, so body_ has to be set in the initializer
  // list, ahead of this call.
  thread_ = CreateThread(nullptr, 0, &UiDriver::Run, this, 0, nullptr);
}

UiDriver::~UiDriver() { Join(); }

// After a failed step the test thread may still sit in a modal loop. Closing its windows lets that
// call return, so that Drive can get as far as Join.
DWORD WINAPI UiDriver::Run(void* self) {
  UiDriver& driver = *static_cast<UiDriver*>(self);
  driver.body_(driver);
  if (driver.Failed()) driver.CloseEverything();
  return 0;
}

// Can be called twice: Drive joins explicitly and the destructor joins again, finding thread_
// null. The failure text is read once the thread has ended, so it needs no lock.
std::string UiDriver::Join() {
  if (thread_) {
    if (WaitForSingleObject(thread_, kJoinMs) != WAIT_OBJECT_0)
      TestWatchdogAbandon("the driver thread of a preset test did not end");
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  return failure_;
}

// Does nothing after an earlier failure, as do most steps, so a body can run on to its end without
// checking each call. The unsigned subtraction stays right when the tick count wraps: from
// 0xFFFFFFF0 to 0x10 gives 32 ms.
void UiDriver::WaitFor(const std::function<bool()>& condition, const char* what) {
  if (Failed()) return;
  for (DWORD start = GetTickCount(); GetTickCount() - start < kWaitMs; Sleep(kPollMs))
    if (condition()) return;
  Fail(std::string("timed out waiting for ") + what);
}

void UiDriver::Fail(const std::string& what) {
  // Keeps the first failure, since later ones usually follow from it. Nothing is thrown; the body
  // continues.
  if (failure_.empty()) failure_ = what;
}

// Unwinds the test thread's modal loops after a failed step: menus get Escape,
// the preset dialogs their cancel commands.
void UiDriver::CloseEverything() {
  // Closing one window can bring back another beneath it, so the windows are listed anew each
  // round. Twenty rounds of 100 ms give up after about two seconds.
  for (int round = 0; round < 20; ++round) {
    std::vector<HWND> menus = VisibleWindows("#32768", nullptr);
    std::vector<HWND> dialogs = VisibleWindows("#32770", nullptr);
    if (menus.empty() && dialogs.empty()) return;
    for (HWND menu : menus) PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    for (HWND dialog : dialogs) {
      PostMessageA(dialog, WM_COMMAND, 1514, 0);  // the Manager's Cancel button
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    Sleep(100);
  }
}

HWND UiDriver::Menu() {
  if (Failed()) return nullptr;
  for (DWORD start = GetTickCount(); GetTickCount() - start < kWaitMs; Sleep(kPollMs)) {
    // Exactly one menu window is required, so a submenu still on screen is not mistaken for the
    // top menu. The handle check passes over a window that has no menu attached yet. The result is
    // remembered in topMenu_ for PostMenuKey.
    std::vector<HWND> menus = VisibleWindows("#32768", nullptr);
    if (menus.size() == 1 && IsMenu(MenuOf(menus[0]))) return topMenu_ = menus[0];
  }
  Fail("no menu opened");
  return nullptr;
}

HMENU UiDriver::MenuOf(HWND menuWindow) {
  return reinterpret_cast<HMENU>(SendMessageA(menuWindow, 0x01E1 /* MN_GETHMENU */, 0, 0));
}

// Writes each item as one string with marks: "-" for a separator, a leading "*" for a checked
// radio item, "~" for a grayed one and a trailing ">" for a submenu. A grayed "Paste" becomes
// "~Paste". An ordinary check mark without the radio type gets no star.
std::vector<std::string> UiDriver::Items(HMENU menu) {
  std::vector<std::string> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU;
    GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
    if (info.fType & MFT_SEPARATOR) {
      items.push_back("-");
      continue;
    }
    std::string item;
    if ((info.fType & MFT_RADIOCHECK) && (info.fState & MFS_CHECKED)) item += "*";
    if (state & MF_GRAYED) item += "~";
    item += MenuItemText(menu, i);
    if (info.hSubMenu) item += ">";
    items.push_back(item);
  }
  return items;
}

void UiDriver::PostMenuKey(HWND menuWindow, WPARAM key) {
  // Keys go to the top menu's window even when the caller names a submenu; menuWindow serves only
  // when no top menu is visible.
  HWND target = topMenu_ && IsWindowVisible(topMenu_) ? topMenu_ : menuWindow;
  PostMessageA(target, WM_KEYDOWN, key, 0);
}

// Arrow-keys down the menu until the item at position is highlighted.
bool UiDriver::Highlight(HWND menuWindow, HMENU menu, int position) {
  // Each press waits up to a second for the highlight to move before the next, so keys do not pile
  // up and overshoot. With no separators and nothing highlighted, position 2 takes three presses:
  // -1, 0, 1, 2.
  for (int step = 0; step < kMenuSteps; ++step) {
    if (HighlightedItem(menu) == position) return true;
    const int before = HighlightedItem(menu);
    PostMenuKey(menuWindow, VK_DOWN);
    for (DWORD start = GetTickCount();
         HighlightedItem(menu) == before && GetTickCount() - start < 1000;)
      Sleep(kPollMs);
  }
  return HighlightedItem(menu) == position;
}

// Searches this one menu, not its submenus; for a command further down, pass the window that
// OpenSubmenu returned. The command is turned into a position because the arrow keys work by
// position.
void UiDriver::Choose(HWND menuWindow, UINT command) {
  if (Failed() || !menuWindow) return;
  HMENU menu = MenuOf(menuWindow);
  int position = -1;
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    if (GetMenuItemID(menu, i) == command) position = i;
  if (position < 0) return Fail("no item with command " + std::to_string(command));
  if (!Highlight(menuWindow, menu, position))
    return Fail("could not highlight command " + std::to_string(command));
  PostMenuKey(menuWindow, VK_RETURN);
  // A chosen command closes the whole menu, submenus and all.
  WaitFor([] { return VisibleWindows("#32768", nullptr).empty(); }, "the menu to close");
}

HWND UiDriver::OpenSubmenu(HWND menuWindow, const char* text) {
  if (Failed() || !menuWindow) return nullptr;
  HMENU menu = MenuOf(menuWindow);
  int position = -1;
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    if (GetSubMenu(menu, i) && MenuItemText(menu, i) == text) position = i;
  if (position < 0) {
    Fail(std::string("no submenu ") + text);
    return nullptr;
  }
  if (!Highlight(menuWindow, menu, position)) {
    Fail(std::string("could not highlight ") + text);
    return nullptr;
  }
  PostMenuKey(menuWindow, VK_RIGHT);
  // All menu windows share one class and have no useful title, so the new window is recognized by
  // the menu handle it shows.
  HMENU submenu = GetSubMenu(menu, position);
  for (DWORD start = GetTickCount(); GetTickCount() - start < kWaitMs; Sleep(kPollMs))
    for (HWND window : VisibleWindows("#32768", nullptr))
      if (MenuOf(window) == submenu) return window;
  Fail(std::string("submenu ") + text + " did not open");
  return nullptr;
}

// Escape closes one level, so leaving a submenu keeps its parent open. The key is posted even
// after a failure; only the wait in Gone is skipped.
void UiDriver::EscapeMenu(HWND menuWindow) {
  if (!menuWindow) return;
  PostMenuKey(menuWindow, VK_ESCAPE);
  Gone(menuWindow);
}

HWND UiDriver::Dialog(const char* title) {
  if (Failed()) return nullptr;
  for (DWORD start = GetTickCount(); GetTickCount() - start < kWaitMs; Sleep(kPollMs)) {
    std::vector<HWND> found = VisibleWindows("#32770", title);
    if (!found.empty()) return found.front();
  }
  Fail(std::string("no dialog titled \"") + title + "\"");
  return nullptr;
}

// Hidden counts as closed, as does a handle that is no longer a window.
void UiDriver::Gone(HWND window) {
  if (Failed() || !window) return;
  for (DWORD start = GetTickCount(); GetTickCount() - start < kWaitMs; Sleep(kPollMs))
    if (!IsWindow(window) || !IsWindowVisible(window)) return;
  Fail("a window did not close");
}

// Posts the command and returns at once. This is the one to use when the button opens a modal
// window: a sent command would not return until that window closed, and the driver is what has to
// close it.
void UiDriver::Click(HWND dialog, int id) {
  if (Failed() || !dialog) return;
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Sends the command, so its handler has finished on return and the results can be read straight
// away. With a button that opens a modal window this would block the driver.
void UiDriver::Press(HWND dialog, int id) {
  if (Failed() || !dialog) return;
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void UiDriver::SetText(HWND dialog, int id, const char* text) {
  if (Failed() || !dialog) return;
  SetDlgItemTextA(dialog, id, text);
}

namespace {

// EnumChildWindows also visits nested children, so the edit inside the combo box is reached.
// Returning FALSE stops at the first match; without one, the caller's handle stays null and it
// tries again.
BOOL CALLBACK FindFileNameEdit(HWND window, LPARAM context) {
  char name[32] = {};
  GetClassNameA(window, name, sizeof name);
  if (_stricmp(name, "Edit") != 0 || !IsWindowVisible(window)) return TRUE;
  // The file name field: the edit of combo box 0x47C, or edit 0x480 of older templates.
  HWND parent = GetParent(window);
  const int id = GetDlgCtrlID(window), parentId = GetDlgCtrlID(parent);
  if (id == 0x480 || parentId == 0x47C) {
    *reinterpret_cast<HWND*>(context) = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

void UiDriver::ChooseFile(HWND fileDialog, const std::string& path) {
  if (Failed() || !fileDialog) return;
  HWND edit = nullptr;
  for (DWORD start = GetTickCount(); !edit && GetTickCount() - start < kWaitMs; Sleep(kPollMs))
    EnumChildWindows(fileDialog, FindFileNameEdit, reinterpret_cast<LPARAM>(&edit));
  if (!edit) return Fail("no file name field in the file dialog");
  // The text is sent, so it is in place before the posted OK is handled. If the dialog stays open,
  // for instance to ask a question, Gone reports a failure after 15 seconds.
  SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  PostMessageA(fileDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(fileDialog, IDOK)));
  Gone(fileDialog);
}

std::string UiDriver::FileName(HWND fileDialog) {
  HWND edit = nullptr;
  for (DWORD start = GetTickCount(); !edit && GetTickCount() - start < kWaitMs; Sleep(kPollMs))
    EnumChildWindows(fileDialog, FindFileNameEdit, reinterpret_cast<LPARAM>(&edit));
  if (!edit) {
    Fail("no file name field in the file dialog");
    return std::string();
  }
  char text[MAX_PATH] = {};
  SendMessageA(edit, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

namespace {

std::string ItemText(HWND tree, HTREEITEM item) {
  char text[256] = {};
  TVITEMA query = {};
  query.mask = TVIF_TEXT;
  query.hItem = item;
  query.pszText = text;
  query.cchTextMax = sizeof text;
  TreeView_GetItem(tree, &query);
  return text;
}

// Scrolling comes first because an item out of view has no rectangle. TRUE asks for the label
// alone, so the click lands on the text and not on the expand button: a label from 40 to 100
// across and 16 to 32 down gives (70, 24).
LPARAM ItemPoint(HWND tree, HTREEITEM item) {
  TreeView_EnsureVisible(tree, item);  // expands its bank
  RECT r = {};
  TreeView_GetItemRect(tree, item, &r, TRUE);
  return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

}  // namespace

// Walks down from the root, whose own text is not part of the path: "Bank/Name" finds the root's
// child "Bank", then its child "Name". An empty path gives the root. Among siblings of equal text
// the first is taken.
HTREEITEM UiDriver::Item(HWND tree, const std::string& path) {
  if (Failed()) return nullptr;
  HTREEITEM item = TreeView_GetRoot(tree);
  size_t start = 0;
  while (item && start < path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(start, slash - start);
    HTREEITEM child = TreeView_GetChild(tree, item);
    while (child && ItemText(tree, child) != part) child = TreeView_GetNextSibling(tree, child);
    item = child;
    start = slash + 1;
  }
  if (!item) Fail("no tree item " + path);
  return item;
}

void UiDriver::Select(HWND tree, HTREEITEM item) {
  if (Failed() || !item) return;
  TreeView_SelectItem(tree, item);
}

// Follows the order Windows uses for a real double click, where the second press arrives as
// WM_LBUTTONDBLCLK. Posting keeps the driver free to handle a dialog the click may open.
void UiDriver::DoubleClick(HWND tree, HTREEITEM item) {
  if (Failed() || !item) return;
  const LPARAM at = ItemPoint(tree, item);
  PostMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(tree, WM_LBUTTONUP, 0, at);
  PostMessageA(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  PostMessageA(tree, WM_LBUTTONUP, 0, at);
}

void UiDriver::RightClick(HWND tree, HTREEITEM item) {
  if (Failed() || !item) return;
  const LPARAM at = ItemPoint(tree, item);
  // Posted because a context menu opened by the click runs its own loop until the driver closes
  // it.
  PostMessageA(tree, WM_RBUTTONDOWN, MK_RBUTTON, at);
  PostMessageA(tree, WM_RBUTTONUP, 0, at);
}

// A posted background colour is applied only after the messages posted before it.
void UiDriver::Settle(HWND tree) {
  if (Failed()) return;
  static LONG turn = 0;
  // Each call uses a new blue value, so a colour left by the previous call cannot end the wait
  // early. The values repeat after 256 calls. Waiting is needed because the sent colour query can
  // overtake posted clicks.
  const COLORREF marker = RGB(250, 250, InterlockedIncrement(&turn) & 0xFF);
  PostMessageA(tree, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(marker));
  WaitFor([&] { return TreeView_GetBkColor(tree) == marker; }, "the tree to settle");
}

// The modal call runs on the caller's thread while the driver works its windows from another. An
// empty result means that no step failed.
std::string Drive(const std::function<void()>& modal, std::function<void(UiDriver&)> driver) {
  UiDriver ui(std::move(driver));
  modal();
  return ui.Join();
}

// ---- Files and trees ------------------------------------------------------------------------

void WritePresetFile(const std::string& path, const std::vector<PresetEntry>& presets) {
  // A separate store does the writing, so the caller's own list is left alone.
  PresetStore writer(nullptr, nullptr, KV_PRESET_PLUGIN_NAME);
  for (const PresetEntry& p : presets) AddPreset(writer, p.name, p.bank, p.data, p.version);
  writer.SavePresetFile(kOwnIdentifier, path.c_str());
}

namespace {

// Indents two spaces per level and marks the selection: a selected "Bank" below the root reads "
// Bank *". A leaf passes a null child, which ends the recursion.
void AddTreeLines(HWND tree, HTREEITEM item, int depth, std::vector<std::string>& lines) {
  HTREEITEM selected = TreeView_GetSelection(tree);
  for (; item; item = TreeView_GetNextSibling(tree, item)) {
    lines.push_back(std::string(2 * depth, ' ') + ItemText(tree, item) +
                    (item == selected ? " *" : ""));
    AddTreeLines(tree, TreeView_GetChild(tree, item), depth + 1, lines);
  }
}

}  // namespace

// Members are built in the order the class declares them, whatever the order here: the page needs
// the engine's address, the store needs the page's window, and the recorder needs the store.
PresetUiTest::PresetUiTest()
    : page(&engine),
      store(GetModuleHandleA(nullptr), page.Window(), KV_PRESET_PLUGIN_NAME),
      messages(store) {
  const ParamBlock creation = engine_test::BlockOf(engine_test::kCreationValues);
  engine.SetAllParams(&creation);
}

// The list goes out to a file and back in, so the store under test holds records that came through
// its own loader.
void PresetUiTest::Load(const std::vector<PresetEntry>& presets) {
  path = folder.File(KV_PRESET_FILE_NAME);
  WritePresetFile(path, presets);
  store.LoadPresetFileFrom(kOwnIdentifier, path.c_str());
}

int PresetUiTest::IdOf(const char* name) const {
  const PresetRecord* record = store.FindPresetByName(name);
  // -1 stands for a name that is not in the list.
  return record ? record->id : -1;
}

std::vector<std::string> TreeLines(HWND tree) {
  std::vector<std::string> lines;
  AddTreeLines(tree, TreeView_GetRoot(tree), 0, lines);
  return lines;
}
