// A class's messages as one table: the window procedure looks the message up and calls
// its handler; what the table lacks goes to the handling every class shares
// (erase, paint, capture change) and then to DefWindowProc.
#pragma once
#include "controls/SkinControls.h"

typedef LRESULT (*SkinMessageHandler)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct SkinMessageEntry {
  UINT message;
  SkinMessageHandler handler;
};

template <size_t N>
LRESULT DispatchSkinMessage(const SkinMessageEntry (&table)[N], SkinPaintFn paint, HWND window,
                            UINT message, WPARAM wParam, LPARAM lParam) {
  for (const SkinMessageEntry& entry : table) {
    if (entry.message == message) return entry.handler(window, message, wParam, lParam);
  }
  LRESULT result = 0;
  if (HandleCommonSkinMessage(window, message, wParam, lParam, paint, &result)) return result;
  return DefWindowProcA(window, message, wParam, lParam);
}
