// Skin resources and the drawing functions the controls and the page share.
#pragma once
#include <windows.h>

// Tint: bytes 0..2 multiply red, green, blue; byte 3 is the common divisor; 0 = none.
enum : DWORD { kDefaultTint = 0xEB78F8FF };
// Fade: 255 = none; disabled controls draw with these.
enum { kFadeNone = 255, kFadeDisabled = 160, kFadeDisabledThumb = 192 };

// Header of a 32-bit top-down bitmap: rows from the top, each pixel 0x00RRGGBB.
BITMAPINFO TopDownBitmapInfo(int width, int height);
// A 32-bit top-down DIB section whose pixels (null when it cannot be made) go to *bits
// when bits is not null.
HBITMAP CreateTopDownDib(HDC reference, int width, int height, void** bits);

// A screen-compatible bitmap of an RT_BITMAP resource (BI_RLE8 expanded), and for 8 bits or
// fewer a palette of its colour table (else null); palette may be null. Null when missing.
HBITMAP LoadSkinBitmap(HINSTANCE instance, int resourceId, HPALETTE* palette);
// Pointer into the module's RT_RCDATA resource, never freed; null when missing.
const BYTE* GetRawImage(HINSTANCE instance, int resourceId);

void BlendImage(HDC dc, int x, int y, int width, int height, const BYTE* image, int fade,
                DWORD tint, int tintArea);
void BlendImageRect(HDC dc, int x, int y, int width, int height, int srcX, int srcY,
                    const BYTE* image, int fade, int stride);
void DrawKeyedBitmap(HDC dc, int x, int y, HBITMAP bitmap, int srcX, int srcY, int width,
                     int height, COLORREF key);
void DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour);
void DrawGreyFrame(HDC dc, const RECT* rect);
void DrawRedFrame(HDC dc, const RECT* rect);
RECT GetRectInParent(HWND window);
HFONT CreateControlFont(HDC dc);
void CentreWindowOnParent(HWND window);
