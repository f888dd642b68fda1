// The frame the presets' small modal dialogs share: the request the caller passes is
// kept as the dialog's DWLP_USER; WM_INITDIALOG calls Init, OK calls Ok (which ends the
// dialog or, after a message, keeps it open), Cancel ends it with 0 and the close box
// with kCloseResult.
#pragma once
#include <windows.h>

template <typename Request, void (*Init)(HWND, const Request&), void (*Ok)(HWND, Request&),
          INT_PTR kCloseResult>
INT_PTR CALLBACK SmallDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      Init(dialog, *reinterpret_cast<const Request*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        if (Request* request = reinterpret_cast<Request*>(GetWindowLongPtrA(dialog, DWLP_USER)))
          Ok(dialog, *request);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE: EndDialog(dialog, kCloseResult); return TRUE;
  }
  return FALSE;
}

// Runs the dialog template id over request; a dialog that could not be created gives 0.
inline INT_PTR RunSmallDialog(HINSTANCE instance, int id, HWND owner, DLGPROC proc, void* request) {
  const INT_PTR result = DialogBoxParamA(instance, MAKEINTRESOURCEA(id), owner, proc,
                                         reinterpret_cast<LPARAM>(request));
  return result < 0 ? 0 : result;
}
