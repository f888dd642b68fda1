// kv:StaticImage and kv:StaticNoHitImage: a resource bitmap copied unscaled from its
// top-left corner. The two differ only in the mouse: the first reports clicks, the
// second handles no mouse message at all.
#include <windows.h>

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
void PaintStaticImage(HWND image) {
  StaticImageState* s = SkinState<StaticImageState>(image);
  if (!s) return;
  SkinPaintBuffer p;
  if (!BeginSkinPaint(image, s->background, &p)) return;
  HBITMAP bitmap =
      s->bitmapId >= 0 ? LoadBitmapA(GetSkinInstance(), MAKEINTRESOURCEA(s->bitmapId)) : nullptr;
  if (bitmap) {
    BITMAP info = {};
    GetObjectA(bitmap, sizeof info, &info);
    HDC source = CreateCompatibleDC(p.dc);
    if (source) {
      HGDIOBJ old = SelectObject(source, bitmap);
      BitBlt(p.dc, 0, 0, info.bmWidth < p.width ? info.bmWidth : p.width,
             info.bmHeight < p.height ? info.bmHeight : p.height, source, 0, 0, SRCCOPY);
      SelectObject(source, old);
      DeleteDC(source);
    }
    DeleteObject(bitmap);
  }
  EndSkinPaint(&p);
}

LRESULT OnCreate(HWND image, UINT, WPARAM, LPARAM lParam) {
  StaticImageState* s =
      static_cast<StaticImageState*>(AllocSkinState(image, sizeof(StaticImageState)));
  if (!s) return -1;
  s->background = SkinCreateBackground(lParam);
  s->bitmapId = -1;
  return 0;
}

LRESULT OnDestroy(HWND image, UINT, WPARAM, LPARAM) {
  FreeSkinState(image);
  return 0;
}

LRESULT OnSetBitmap(HWND image, UINT, WPARAM wParam, LPARAM) {
  StaticImageState* s = SkinState<StaticImageState>(image);
  if (!s) return 0;
  s->bitmapId = static_cast<int>(wParam);
  InvalidateRect(image, nullptr, FALSE);
  return 0;
}

LRESULT OnClick(HWND image, UINT, WPARAM, LPARAM lParam) {
  PostMessageA(GetParent(image), IMGN_CLICK, static_cast<WPARAM>(GetDlgCtrlID(image)), lParam);
  return 0;
}

const SkinMessageEntry kStaticImageMessages[] = {
    {WM_CREATE, OnCreate},     {WM_DESTROY, OnDestroy},     {IMGM_SETBITMAP, OnSetBitmap},
    {WM_LBUTTONDOWN, OnClick}, {WM_LBUTTONDBLCLK, OnClick},
};

const SkinMessageEntry kStaticNoHitImageMessages[] = {
    {WM_CREATE, OnCreate},
    {WM_DESTROY, OnDestroy},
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
