// The control framework: class registration, the process-wide flags, per-window state
// records, the double-buffered paint skeleton and the messages every class shares.
#include "controls/GdiGuards.h"
#include "controls/SkinControls.h"
#include "controls/SkinDraw.h"

namespace {

// User-interface thread only: no locking.
HINSTANCE g_instance;
int g_tracking;
HWND g_inlineEditor;

struct SkinClass {
  const char* name;
  WNDPROC proc;
};

// Registration order of the seven classes.
const SkinClass kSkinClasses[] = {
    {"kv:PushButton", PushButtonWndProc},
    {"kv:Slider", SliderWndProc},
    {"kv:Edit", EditWndProc},
    {"kv:StaticText", StaticTextWndProc},
    {"kv:StaticImage", StaticImageWndProc},
    {"kv:StaticNoHitImage", StaticNoHitImageWndProc},
    {"kv:Meter", MeterWndProc},
};

// The module this code lives in: the DLL when linked into it, else the program.
HINSTANCE OwnModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&OwnModule), &module);
  return module;
}

SIZE ClientSize(HWND window) {
  RECT client;
  if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) return SIZE{};
  return SIZE{client.right, client.bottom};
}

}  // namespace

void SetSkinInstance(HINSTANCE instance) { g_instance = instance; }

HINSTANCE GetSkinInstance() {
  if (!g_instance) g_instance = OwnModule();
  return g_instance;
}

void RegisterSkinControls() {
  WNDCLASSA wc = {};
  wc.style = CS_DBLCLKS | CS_PARENTDC;
  wc.hInstance = GetSkinInstance();
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  for (const SkinClass& c : kSkinClasses) {
    wc.lpszClassName = c.name;
    wc.lpfnWndProc = c.proc;
    RegisterClassA(&wc);  // fails harmlessly when a page registered it before
  }
}

int IsSkinControlTracking() { return g_tracking; }
void SetSkinControlTracking(int tracking) { g_tracking = tracking; }

HWND GetOpenInlineEditor() { return g_inlineEditor; }
void SetOpenInlineEditor(HWND editor) { g_inlineEditor = editor; }

void* AllocSkinState(HWND window, size_t size) {
  void* state = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size ? size : 1);
  if (state) SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  return state;
}

void FreeSkinState(HWND window) {
  void* state = reinterpret_cast<void*>(SetWindowLongPtrA(window, GWLP_USERDATA, 0));
  if (state) HeapFree(GetProcessHeap(), 0, state);
}

// The paint bitmap is a DIB section: selecting a device-dependent bitmap into a DC costs
// Wine a trip to the display each time, and every temporary bitmap made compatible with
// the buffer's DC (for blending, keyed copies) is then a DIB section as well.
SkinPaint::SkinPaint(HWND window, HBITMAP background)
    : m_size(ClientSize(window)),
      m_windowDc(window),
      m_bitmap(m_size.cx && m_windowDc.get()
                   ? CreateTopDownDib(m_windowDc.get(), m_size.cx, m_size.cy, nullptr)
                   : nullptr),
      m_memory(m_windowDc.get(), m_bitmap.get()) {
  if (!ok() || !background) return;
  // The page paints the same bitmap at the same place: the control looks transparent.
  MemoryDc backgroundDc(m_windowDc.get(), background);
  if (!backgroundDc.ok()) return;
  const RECT r = GetRectInParent(window);
  BitBlt(dc(), 0, 0, width(), height(), backgroundDc.get(), r.left, r.top, SRCCOPY);
}

SkinPaint::~SkinPaint() {
  if (ok()) BitBlt(m_windowDc.get(), 0, 0, width(), height(), dc(), 0, 0, SRCCOPY);
}

LRESULT DefaultSkinMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_CAPTURECHANGED: g_tracking = 0; return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}
