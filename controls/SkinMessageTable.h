// A class's messages as one table: the window procedure fetches the window's state once,
// looks the message up and hands the state to its handler; what the table lacks goes to
// the handling every class shares (erase, paint, capture change) and then to DefWindowProc.
//
// The dispatcher owns the state's life: it allocates the record zero-filled on WM_CREATE
// (WM_CREATE returns -1 when that fails) before the handler fills it in, hands it to
// WM_DESTROY's handler last and frees it afterwards.
// Messages that arrive while there is no state (those before WM_CREATE, those after
// WM_DESTROY) get only the shared handling.
#pragma once
#include "controls/SkinControls.h"

template <class State>
using SkinMessageHandler = LRESULT (*)(HWND window, State* s, UINT message, WPARAM wParam,
                                       LPARAM lParam);

template <class State>
struct SkinMessageEntry {
  UINT message;
  SkinMessageHandler<State> handler;
};

// Draws the whole control; also called directly by handlers whenever the state changes.
template <class State>
using SkinPaintFn = void (*)(HWND window, State* s);

template <class State, size_t N>
SkinMessageHandler<State> FindSkinMessageHandler(const SkinMessageEntry<State> (&table)[N],
                                                 UINT message) {
  for (const SkinMessageEntry<State>& entry : table) {
    if (entry.message == message) return entry.handler;
  }
  return nullptr;
}

template <class State, size_t N>
LRESULT DispatchSkinMessage(const SkinMessageEntry<State> (&table)[N], SkinPaintFn<State> paint,
                            HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  State* s = message == WM_CREATE ? static_cast<State*>(AllocSkinState(window, sizeof(State)))
                                  : SkinState<State>(window);
  if (message == WM_CREATE && !s) return -1;
  if (message == WM_PAINT) {
    // The paint routine draws through its own DC: the paint message only validates.
    PAINTSTRUCT ps;
    BeginPaint(window, &ps);
    if (s) paint(window, s);
    EndPaint(window, &ps);
    return 0;
  }
  if (!s) return DefaultSkinMessage(window, message, wParam, lParam);
  const SkinMessageHandler<State> handler = FindSkinMessageHandler(table, message);
  if (message == WM_DESTROY) {
    const LRESULT result = handler ? handler(window, s, message, wParam, lParam) : 0;
    FreeSkinState(window);
    return result;
  }
  return handler ? handler(window, s, message, wParam, lParam)
                 : DefaultSkinMessage(window, message, wParam, lParam);
}
