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

// The paint buffer is a DIB section: selecting a device-dependent bitmap into a DC costs
// Wine a trip to the display each time, and every temporary bitmap made compatible with
// the buffer's DC (for blending, keyed copies) is then a DIB section as well.
HBITMAP CreatePaintBitmap(HDC reference, int width, int height) {
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  return CreateDIBSection(reference, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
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

bool BeginSkinPaint(HWND window, HBITMAP background, SkinPaintBuffer* buffer) {
  if (!buffer) return false;
  *buffer = SkinPaintBuffer{};
  buffer->window = window;
  RECT client;
  if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) return false;
  buffer->width = client.right;
  buffer->height = client.bottom;
  buffer->windowDc = GetDC(window);
  if (!buffer->windowDc) return false;
  buffer->dc = CreateCompatibleDC(buffer->windowDc);
  buffer->bitmap = CreatePaintBitmap(buffer->windowDc, buffer->width, buffer->height);
  if (!buffer->dc || !buffer->bitmap) {
    if (buffer->bitmap) DeleteObject(buffer->bitmap);
    if (buffer->dc) DeleteDC(buffer->dc);
    ReleaseDC(window, buffer->windowDc);
    *buffer = SkinPaintBuffer{};
    return false;
  }
  buffer->oldBitmap = SelectObject(buffer->dc, buffer->bitmap);
  if (background) {
    // The page paints the same bitmap at the same place: the control looks transparent.
    MemoryDc backgroundDc(buffer->windowDc, background);
    if (backgroundDc.ok()) {
      RECT r = GetRectInParent(window);
      BitBlt(buffer->dc, 0, 0, buffer->width, buffer->height, backgroundDc.get(), r.left, r.top,
             SRCCOPY);
    }
  }
  return true;
}

void EndSkinPaint(SkinPaintBuffer* buffer) {
  if (!buffer || !buffer->dc) return;
  BitBlt(buffer->windowDc, 0, 0, buffer->width, buffer->height, buffer->dc, 0, 0, SRCCOPY);
  SelectObject(buffer->dc, buffer->oldBitmap);
  DeleteObject(buffer->bitmap);
  DeleteDC(buffer->dc);
  ReleaseDC(buffer->window, buffer->windowDc);
  *buffer = SkinPaintBuffer{};
}

bool HandleCommonSkinMessage(HWND window, UINT message, WPARAM, LPARAM, SkinPaintFn paint,
                             LRESULT* result) {
  LRESULT answer = 0;
  switch (message) {
    case WM_ERASEBKGND:
      answer = 1;  // the paint covers the whole client area
      break;
    case WM_PAINT: {
      // The paint routine draws through its own GetDC: it is also called directly
      // whenever the state changes.
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      if (paint) paint(window);
      EndPaint(window, &ps);
      break;
    }
    case WM_CAPTURECHANGED: g_tracking = 0; break;
    default: return false;
  }
  if (result) *result = answer;
  return true;
}
