// The inline editor of kv:Edit: a standard EDIT control laid over the field, in which a
// value is typed. Enter hands the text to the field and tells the field's parent;
// Escape and focus loss drop it. At most one is open in the process.
#include <windowsx.h>

#include "controls/Edit.h"
#include "controls/GdiGuards.h"
#include "controls/SkinControls.h"
#include "controls/SkinDraw.h"

namespace {

enum { kTextChars = 255 };
const DWORD kInlineEditorStyle =
    WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_RIGHT | ES_AUTOHSCROLL;

// The editor being destroyed: hiding it moves the focus, and the focus loss that
// follows must not destroy it a second time.
HWND g_closing;

void DestroyInlineEditor(HWND editor) {
  if (editor == g_closing) return;
  HWND previous = g_closing;
  g_closing = editor;
  DestroyWindow(editor);
  g_closing = previous;
}

LRESULT PassOn(HWND editor, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC own = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(editor, GWLP_USERDATA));
  if (own) return CallWindowProcA(own, editor, message, wParam, lParam);
  return DefWindowProcA(editor, message, wParam, lParam);
}

// The field takes the typed text; its parent then hears EN_CHANGE followed by a zero step.
void Commit(HWND editor) {
  char text[kTextChars + 1];
  GetWindowTextA(editor, text, sizeof text);
  HWND field = GetParent(editor);
  SetWindowTextA(field, text);
  HWND parent = GetParent(field);
  const WORD id = static_cast<WORD>(GetDlgCtrlID(field));
  PostMessageA(parent, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(field));
  PostMessageA(parent, EDTN_STEP, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(field));
}

LRESULT OnDestroy(HWND editor, UINT message, WPARAM wParam, LPARAM lParam) {
  if (GetOpenInlineEditor() == editor) SetOpenInlineEditor(nullptr);
  HFONT font = reinterpret_cast<HFONT>(PassOn(editor, WM_GETFONT, 0, 0));
  const LRESULT result = PassOn(editor, message, wParam, lParam);
  // A font made for another DPI belongs to the editor; the stock font is nobody's.
  if (font && font != GetStockObject(DEFAULT_GUI_FONT)) DeleteObject(font);
  return result;
}

LRESULT CALLBACK InlineEditorProc(HWND editor, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        Commit(editor);
        DestroyInlineEditor(editor);
        return 0;
      }
      if (wParam == VK_ESCAPE) {
        DestroyInlineEditor(editor);
        return 0;
      }
      break;
    case WM_KILLFOCUS:
      if (editor != g_closing) {
        DestroyInlineEditor(editor);
        return 0;
      }
      break;
    case WM_DESTROY: return OnDestroy(editor, message, wParam, lParam);
    default: break;
  }
  return PassOn(editor, message, wParam, lParam);
}

}  // namespace

void OpenInlineEditor(HWND field) {
  RECT client;
  if (!IsWindow(field) || !GetClientRect(field, &client)) return;
  HWND editor = CreateWindowExA(
      0, "EDIT", "", kInlineEditorStyle, 2, 2, client.right - 4, client.bottom - 4, field,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kInlineEditorId)), GetSkinInstance(), nullptr);
  if (!editor) return;
  HFONT font = nullptr;
  {
    const WindowDc dc(field);
    if (dc.get()) font = CreateControlFont(dc.get());
  }
  if (font) SendMessageA(editor, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  char text[kTextChars + 1];
  GetWindowTextA(field, text, sizeof text);
  SetWindowTextA(editor, text);
  // Taking the focus closes an editor open elsewhere (through its focus loss) and makes
  // the field post its zero step.
  SetFocus(editor);
  SendMessageA(editor, EM_SETSEL, 0, -1);

  SetWindowLongPtrA(editor, GWLP_USERDATA, GetWindowLongPtrA(editor, GWLP_WNDPROC));
  SetWindowLongPtrA(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(InlineEditorProc));
  SetOpenInlineEditor(editor);
}

void CloseInlineEditor() {
  HWND editor = GetOpenInlineEditor();
  if (!editor) return;
  if (IsWindow(editor)) {
    DestroyInlineEditor(editor);
  }
  SetOpenInlineEditor(nullptr);
}
