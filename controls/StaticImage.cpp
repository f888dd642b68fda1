// kv:StaticImage and kv:StaticNoHitImage: a resource bitmap copied unscaled from its
// top-left corner. The two differ only in the mouse: the first reports clicks, the
// second handles no mouse message at all.
#include <windows.h>

#include "controls/GdiGuards.h"
#include "controls/SkinControls.h"
#include "controls/SkinMessageTable.h"
#include "controls/StaticControls.h"

namespace {

struct StaticImageState {
  HBITMAP background;  // the creation parameter
  int bitmapId;        // RT_BITMAP resource, or negative for none
};

// Where the control has no bitmap (none set, a missing resource, a bitmap smaller than
// the control) it shows the page background, so it looks empty rather than undefined.
void PaintStaticImage(HWND image, StaticImageState* s) {
  const SkinPaint paint(image, s->background);
  if (!paint.ok() || s->bitmapId < 0) return;
  const ScopedBitmap bitmap(LoadBitmapA(GetSkinInstance(), MAKEINTRESOURCEA(s->bitmapId)));
  if (!bitmap.get()) return;
  BITMAP info = {};
  GetObjectA(bitmap.get(), sizeof info, &info);
  const MemoryDc source(paint.dc(), bitmap.get());
  if (!source.get()) return;
  const int w = paint.width(), h = paint.height();
  BitBlt(paint.dc(), 0, 0, info.bmWidth < w ? info.bmWidth : w,
         info.bmHeight < h ? info.bmHeight : h, source.get(), 0, 0, SRCCOPY);
}

LRESULT OnCreate(HWND, StaticImageState* s, UINT, WPARAM, LPARAM lParam) {
  s->background = SkinCreateBackground(lParam);
  s->bitmapId = -1;
  return 0;
}

LRESULT OnSetBitmap(HWND image, StaticImageState* s, UINT, WPARAM wParam, LPARAM) {
  s->bitmapId = static_cast<int>(wParam);
  InvalidateRect(image, nullptr, FALSE);
  return 0;
}

LRESULT OnClick(HWND image, StaticImageState*, UINT, WPARAM, LPARAM lParam) {
  PostMessageA(GetParent(image), IMGN_CLICK, static_cast<WPARAM>(GetDlgCtrlID(image)), lParam);
  return 0;
}

const SkinMessageEntry<StaticImageState> kStaticImageMessages[] = {
    {WM_CREATE, OnCreate},
    {IMGM_SETBITMAP, OnSetBitmap},
    {WM_LBUTTONDOWN, OnClick},
    {WM_LBUTTONDBLCLK, OnClick},
};

const SkinMessageEntry<StaticImageState> kStaticNoHitImageMessages[] = {
    {WM_CREATE, OnCreate},
    {IMGM_SETBITMAP, OnSetBitmap},
};

}  // namespace

LRESULT CALLBACK StaticImageWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchSkinMessage(kStaticImageMessages, PaintStaticImage, window, message, wParam,
                             lParam);
}

LRESULT CALLBACK StaticNoHitImageWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchSkinMessage(kStaticNoHitImageMessages, PaintStaticImage, window, message, wParam,
                             lParam);
}
