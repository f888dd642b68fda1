// The preset dialogs' labels and buttons show their whole text, on one line, with a
// margin, at the platform's font metrics.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "resources/ResourceIds.h"

namespace {

// TRUE for WM_INITDIALOG lets Windows set the default focus; FALSE for the rest leaves them to the
// default dialog handling.
INT_PTR CALLBACK QuietDialog(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

BOOL CALLBACK CheckText(HWND control, LPARAM) {
  char className[32] = "", text[128] = "";
  GetClassNameA(control, className, sizeof className);
  GetWindowTextA(control, text, sizeof text);
  const std::string cls = className;
  // Returning TRUE continues the enumeration, so other classes and controls without text are
  // passed over.
  if ((cls != "Static" && cls != "Button") || !text[0]) return TRUE;
  SCOPED_TRACE(text);
  RECT client = {};
  GetClientRect(control, &client);
  HDC dc = GetDC(control);
  // A fresh DC holds the system font, so the control's own font is selected before measuring.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
  RECT needed = {0, 0, 0, 0};
  // DT_CALCRECT measures without drawing. An ampersand that marks a shortcut key adds no width.
  DrawTextA(dc, text, -1, &needed, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  // A push button draws its frame around the text.
  const int margin = cls == "Button" ? 8 : 2;
  // A button with text 50 pixels wide needs a client width of at least 58, a label 52.
  EXPECT_LE(needed.right + margin, client.right) << "cut at " << client.right << " pixels";
  EXPECT_LE(needed.bottom, client.bottom + 1) << "taller than its control";
  return TRUE;
}

TEST(PresetDialogText, EveryLabelAndButtonFitsItsText) {
  // Creating a dialog fails when a control's class is not registered, so the tree view class is
  // registered first.
  INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&classes);
  for (int id : {IDD_PRESET_MANAGER, IDD_ADD_PRESET, IDD_RENAME_PRESET, IDD_NEW_BANK}) {
    SCOPED_TRACE(id);
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), nullptr,
                                     QuietDialog, 0);
    ASSERT_TRUE(dialog);
    EnumChildWindows(dialog, CheckText, 0);
    DestroyWindow(dialog);
  }
}

}  // namespace
