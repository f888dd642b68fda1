// Skin resources and the drawing functions shared by the controls and the page.
#include "controls/SkinDraw.h"

#include <string.h>

#include <initializer_list>

#include "controls/GdiGuards.h"

namespace {

// Blends 32-bit images onto device contexts, builds bitmaps and palettes from resources, and
// offers small GDI helpers for lines, frames, fonts and window positions. BlendImage and
// BlendImageRect both lead to Compose, which reads the target's pixels back, blends in memory and
// writes the result out. LoadSkinBitmap checks a resource's header and sizes before using its
// pixels, and expands 8-bit run-length data itself. HeapBlock holds the scratch memory for these
// steps and frees it on each way out. The functions share no state between calls.
class HeapBlock {
public:
  // A failed allocation leaves null, which users test through get(). The zero fill matters: it
  // makes unset palette entries black and skipped run-length pixels index 0.
  explicit HeapBlock(size_t size) : p_(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size)) {}
  ~HeapBlock() {
    if (p_) HeapFree(GetProcessHeap(), 0, p_);
  }
  // A copy would free the same block twice.
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  BYTE* get() const { return static_cast<BYTE*>(p_); }

private:
  void* p_;
};

// Blends one image pixel (R, G, B, T) over one destination pixel (B, G, R, x).
inline void BlendPixel(BYTE* d, int r, int g, int b, int t, int fade) {
  // T is transparency: 0 shows the image, 255 keeps the destination. A fade raises it towards 255:
  // fade 100 with t = 51 gives 100 + 155 * 51 / 255 = 131. A fade of 0 or 255 leaves t as it is.
  if (fade != 255) t = fade + (255 - fade) * t / 255;
  // Adding 1 makes 255 into 256, so the shift by 8 returns the destination exactly. Image 200 over
  // destination 100 with t = 127 gives f = 128 and 200 - 50 = 150.
  const int f = t ? t + 1 : 0;
  d[0] = static_cast<BYTE>(b + (((d[0] - b) * f) >> 8));
  d[1] = static_cast<BYTE>(g + (((d[1] - g) * f) >> 8));
  d[2] = static_cast<BYTE>(r + (((d[2] - r) * f) >> 8));
}

inline int TintChannel(int c, DWORD multiplier, DWORD divisor) {
  // The divisor must not be zero, which Compose ensures by dropping such a tint. With multiplier
  // 150 and divisor 100, 100 becomes 150, and 200 would become 300 but is held at 255.
  const DWORD v = c * multiplier / divisor;
  return v > 255 ? 255 : static_cast<int>(v);
}

bool InTintArea(int area, int c, int r, int width, int height) {
  switch (area) {
    case 0: return true;
    // At width 20 area 1 tints columns 2 to 18 and area 2 columns 1 to 17; rows follow the same
    // pattern.
    case 1: return c >= 2 && c <= width - 2 && r >= 2 && r <= height - 2;
    case 2: return c >= 1 && c <= width - 3 && r >= 1 && r <= height - 3;
    default: return false;
  }
}

// Blends a width x height window of an image (rows of stride pixels) onto (x, y).
// tint 0 means none.
void Compose(HDC dc, int x, int y, int width, int height, const BYTE* image, int stride, int fade,
             DWORD tint, int tintArea) {
  if (!dc || !image || width <= 0 || height <= 0) return;
  if (fade < 0) fade = 0;
  if (fade > 255) fade = 255;
  const DWORD divisor = tint >> 24;
  if (divisor == 0) tint = 0;  // a zero divisor cannot tint anything

  HeapBlock pixels(static_cast<size_t>(width) * height * 4);
  if (!pixels.get()) return;
  ScopedBitmap copy(CreateCompatibleBitmap(dc, width, height));
  if (!copy.get()) return;
  BITMAPINFO bi = TopDownBitmapInfo(width, height);
  {
    MemoryDc work(dc, copy.get());
    if (!work.ok()) return;
    BitBlt(work.get(), 0, 0, width, height, dc, x, y, SRCCOPY);
    work.release();
    if (!GetDIBits(work.get(), copy.get(), 0, height, pixels.get(), &bi, DIB_RGB_COLORS)) return;
  }

  BYTE* d = pixels.get();
  for (int r = 0; r < height; ++r) {
    const BYTE* s = image + static_cast<size_t>(r) * stride * 4;
    for (int c = 0; c < width; ++c, s += 4, d += 4) {
      int red = s[0], green = s[1], blue = s[2];
      if (tint && InTintArea(tintArea, c, r, width, height)) {
        red = TintChannel(red, tint & 0xFF, divisor);
        green = TintChannel(green, (tint >> 8) & 0xFF, divisor);
        blue = TintChannel(blue, (tint >> 16) & 0xFF, divisor);
      }
      BlendPixel(d, red, green, blue, s[3], fade);
    }
  }
  bi = TopDownBitmapInfo(width, height);
  SetDIBitsToDevice(dc, x, y, width, height, 0, 0, 0, height, pixels.get(), &bi, DIB_RGB_COLORS);
}

// Number of colour-table entries that follow a bitmap header.
DWORD ColourTableEntries(const BITMAPINFOHEADER* h) {
  // Zero in biClrUsed stands for a full table: 16 entries at 4 bits, 256 at 8, and none above 8
  // bits.
  if (h->biClrUsed) return h->biClrUsed;
  return h->biBitCount <= 8 ? (1u << h->biBitCount) : 0;
}

// Uncompressed pixels must lie within the resource; run-length data is bounded as it is read.
bool PixelsFit(const BITMAPINFOHEADER* h, DWORD available) {
  if (h->biCompression == BI_RLE8 || h->biCompression == BI_RLE4) return true;
  // These limits come before the arithmetic and keep the negation and the products below far from
  // overflow.
  if (h->biWidth <= 0 || h->biWidth > 0x8000 || h->biHeight == 0 || h->biHeight < -0x8000 ||
      h->biHeight > 0x8000)
    return false;
  // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, giving 271 / 32 = 8 units, or
  // 32 bytes.
  const unsigned long long stride =
      ((static_cast<unsigned long long>(h->biWidth) * h->biBitCount + 31) / 32) * 4;
  const unsigned long long rows =
      h->biHeight < 0 ? -static_cast<long long>(h->biHeight) : h->biHeight;
  return stride * rows <= available;
}

HPALETTE CreateTablePalette(const BITMAPINFOHEADER* h, const RGBQUAD* table, DWORD entries) {
  // The palette gets the full count for the bit depth even if the table is shorter. The shift
  // relies on the caller passing bitmaps of 8 bits or fewer.
  const DWORD count = 1u << h->biBitCount;
  HeapBlock block(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
  if (!block.get()) return nullptr;
  LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(block.get());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(count);
  // A short table leaves the remaining entries black rather than reading past it.
  for (DWORD i = 0; i < count && i < entries; ++i) {
    lp->palPalEntry[i].peRed = table[i].rgbRed;
    lp->palPalEntry[i].peGreen = table[i].rgbGreen;
    lp->palPalEntry[i].peBlue = table[i].rgbBlue;
    lp->palPalEntry[i].peFlags = 0;
  }
  return CreatePalette(lp);
}

// Expands BI_RLE8 data into rows of stride bytes; writes outside the picture are dropped.
void ExpandRle8(const BYTE* p, const BYTE* end, BYTE* out, int width, int height, int stride) {
  int x = 0, line = 0;
  while (end - p >= 2 && line < height) {
    const int count = p[0], value = p[1];
    p += 2;
    if (count > 0) {
      // x keeps counting past the width, so the excess of a long run is dropped instead of
      // wrapping onto the next line.
      for (int i = 0; i < count; ++i, ++x)
        if (x < width) out[line * stride + x] = static_cast<BYTE>(value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++line;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta
      if (end - p < 2) break;
      x += p[0];
      line += p[1];
      p += 2;
    } else {  // absolute run, padded to an even byte count
      // The bytes 3, 7, 0, 3, 1, 2, 4, 0 give three pixels of 7, then 1, 2 and 4; the last 0 is
      // padding and is skipped.
      const int padded = value + (value & 1);
      if (end - p < value) break;
      for (int i = 0; i < value; ++i, ++x)
        if (x < width) out[line * stride + x] = p[i];
      // When the data ends without its padding byte, p stops at end instead of passing it.
      p += (end - p < padded) ? (end - p) : padded;
    }
  }
}

HBITMAP CreateRle8Bitmap(HDC screen, const BITMAPINFOHEADER* h, DWORD tableEntries,
                         const BYTE* bits, const BYTE* end) {
  const int width = h->biWidth, height = h->biHeight;
  if (width <= 0 || height <= 0) return nullptr;  // RLE pictures are bottom-up only
  // Rows of an 8-bit bitmap are padded to 4 bytes, so a width of 10 takes 12.
  const int stride = (width + 3) & ~3;
  HeapBlock buffer(static_cast<size_t>(height) * stride);
  const size_t infoSize = sizeof(BITMAPINFOHEADER) + tableEntries * sizeof(RGBQUAD);
  HeapBlock info(infoSize);
  if (!buffer.get() || !info.get()) return nullptr;
  memcpy(info.get(), h, sizeof(BITMAPINFOHEADER));
  // The source header may be longer than the plain one, so the colour table is read from behind
  // its real size and placed right after the plain header.
  memcpy(info.get() + sizeof(BITMAPINFOHEADER), reinterpret_cast<const BYTE*>(h) + h->biSize,
         tableEntries * sizeof(RGBQUAD));
  BITMAPINFOHEADER* copy = reinterpret_cast<BITMAPINFOHEADER*>(info.get());
  copy->biSize = sizeof(BITMAPINFOHEADER);
  // The copy describes the expanded pixels, so it has to say uncompressed; an image size of 0 is
  // allowed for that format.
  copy->biCompression = BI_RGB;
  copy->biSizeImage = 0;
  copy->biClrUsed = tableEntries;
  ExpandRle8(bits, end, buffer.get(), width, height, stride);
  return CreateDIBitmap(screen, copy, CBM_INIT, buffer.get(),
                        reinterpret_cast<BITMAPINFO*>(info.get()), DIB_RGB_COLORS);
}

}  // namespace

BITMAPINFO TopDownBitmapInfo(int width, int height) {
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

HBITMAP CreateTopDownDib(HDC reference, int width, int height, void** bits) {
  const BITMAPINFO bi = TopDownBitmapInfo(width, height);
  void* pixels = nullptr;
  HBITMAP dib = CreateDIBSection(reference, &bi, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (bits) *bits = dib ? pixels : nullptr;
  return dib;
}

HBITMAP LoadSkinBitmap(HINSTANCE instance, int resourceId, HPALETTE* palette) {
  HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(resourceId), RT_BITMAP);
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(instance, found);
  const BYTE* base = static_cast<const BYTE*>(loaded ? LockResource(loaded) : nullptr);
  const DWORD size = SizeofResource(instance, found);
  // The size is checked before a header field is read.
  if (!base || size < sizeof(BITMAPINFOHEADER)) return nullptr;
  const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(base);
  if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biSize > size || h->biBitCount == 0 ||
      h->biBitCount > 32)
    return nullptr;
  const DWORD entries = ColourTableEntries(h);
  // The cap keeps the offset computed below small and the table within what the palette and
  // run-length code handle.
  if (entries > 256) return nullptr;
  // A plain header with BI_BITFIELDS is followed by three colour masks, which shift the pixels by
  // 12 bytes; longer headers hold the masks themselves.
  const DWORD masks = (h->biCompression == BI_BITFIELDS && h->biSize == sizeof(BITMAPINFOHEADER))
                          ? 3 * sizeof(DWORD)
                          : 0;
  const DWORD bitsOffset = h->biSize + entries * sizeof(RGBQUAD) + masks;
  // The first test must come first, because size - bitsOffset is unsigned and would wrap round if
  // the offset were larger.
  if (bitsOffset > size || !PixelsFit(h, size - bitsOffset)) return nullptr;
  const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(base + h->biSize);

  HPALETTE pal = h->biBitCount <= 8 ? CreateTablePalette(h, table, entries) : nullptr;
  // Earlier returns leave *palette untouched. From here on it is written, with null for bitmaps
  // above 8 bits, and the caller owns what it receives.
  if (palette) *palette = pal;

  WindowDc screenDc(nullptr);
  HDC screen = screenDc.get();
  HPALETTE oldPalette = nullptr;
  if (pal) {
    // On a palette display the new bitmap's colours are matched through the palette selected in
    // this device context, so it goes in before the bitmap is made.
    oldPalette = SelectPalette(screen, pal, FALSE);
    RealizePalette(screen);
  }
  HBITMAP bitmap;
  if (h->biCompression == BI_RLE8) {
    bitmap = h->biBitCount == 8
                 ? CreateRle8Bitmap(screen, h, entries, base + bitsOffset, base + size)
                 : nullptr;
  } else {
    bitmap = CreateDIBitmap(screen, h, CBM_INIT, base + bitsOffset,
                            reinterpret_cast<const BITMAPINFO*>(h), DIB_RGB_COLORS);
  }
  // Puts the former palette back before the screen context is given up, so the new one is not left
  // selected there.
  if (oldPalette) SelectPalette(screen, oldPalette, FALSE);
  return bitmap;
}

// The result points into the loaded module: it needs no freeing and lasts as long as the module
// does. No size is returned, so the caller must know the image's dimensions.
const BYTE* GetRawImage(HINSTANCE instance, int resourceId) {
  HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(resourceId), RT_RCDATA);
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(instance, found);
  return static_cast<const BYTE*>(loaded ? LockResource(loaded) : nullptr);
}

void BlendImage(HDC dc, int x, int y, int width, int height, const BYTE* image, int fade,
                DWORD tint, int tintArea) {
  // The width doubles as the stride, so the image must be exactly as wide as the area drawn.
  Compose(dc, x, y, width, height, image, width, fade, tint, tintArea);
}

void BlendImageRect(HDC dc, int x, int y, int width, int height, int srcX, int srcY,
                    const BYTE* image, int fade, int stride) {
  if (!image || width <= 0 || height <= 0) return;
  if (stride == 0) stride = width;
  // With a stride of 100, srcX 5 and srcY 2 the origin lies (200 + 5) * 4 = 820 bytes into the
  // image. The caller must keep the window within the image, as nothing here knows its size.
  const BYTE* origin = image + (static_cast<ptrdiff_t>(srcY) * stride + srcX) * 4;
  Compose(dc, x, y, width, height, origin, stride, fade, 0, 0);
}

void DrawKeyedBitmap(HDC dc, int x, int y, HBITMAP bitmap, int srcX, int srcY, int width,
                     int height, COLORREF key) {
  if (!dc || !bitmap || width <= 0 || height <= 0) return;
  // The bitmaps are declared before the memory contexts because C++ destroys locals in reverse
  // order, and GDI does not delete a bitmap that is still selected into a context.
  ScopedBitmap imageBits(CreateCompatibleBitmap(dc, width, height));
  ScopedBitmap maskBits(CreateBitmap(width, height, 1, 1, nullptr));
  ScopedBitmap destBits(CreateCompatibleBitmap(dc, width, height));
  MemoryDc source(dc, bitmap);
  MemoryDc image(dc, imageBits.get());
  MemoryDc mask(dc, maskBits.get());
  MemoryDc dest(dc, destBits.get());
  if (!source.ok() || !image.ok() || !mask.ok() || !dest.ok()) return;

  BitBlt(image.get(), 0, 0, width, height, source.get(), srcX, srcY, SRCCOPY);
  // Colour to monochrome: pixels equal to the background colour become 1.
  SetBkColor(image.get(), key);
  BitBlt(mask.get(), 0, 0, width, height, image.get(), 0, 0, SRCCOPY);
  BitBlt(dest.get(), 0, 0, width, height, dc, x, y, SRCCOPY);
  // Copying from monochrome turns 0 into the text colour and 1 into the background colour. Black
  // and white make the mask work as a bit mask, and replace the key colour set on the image above.
  for (HDC d : {image.get(), dest.get()}) {
    SetTextColor(d, RGB(0, 0, 0));
    SetBkColor(d, RGB(255, 255, 255));
  }
  BitBlt(dest.get(), 0, 0, width, height, mask.get(), 0, 0, SRCAND);  // destination at the key
  // The inverted mask is 0 at key pixels, so the next step blackens them in the image; the OR
  // after that joins the two halves without mixing colours.
  BitBlt(mask.get(), 0, 0, width, height, nullptr, 0, 0, DSTINVERT);
  BitBlt(image.get(), 0, 0, width, height, mask.get(), 0, 0, SRCAND);  // image elsewhere
  BitBlt(dest.get(), 0, 0, width, height, image.get(), 0, 0, SRCPAINT);
  // The target is written once, with the finished picture, so no half-drawn step shows.
  BitBlt(dc, x, y, width, height, dest.get(), 0, 0, SRCCOPY);
}

void DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour) {
  ScopedPen pen(CreatePen(PS_SOLID, 1, colour));
  if (!pen.get()) return;
  SelectedObject selected(dc, pen.get());
  MoveToEx(dc, x1, y1, nullptr);
  // LineTo does not draw the end point, so a line from x = 3 to x = 4 is one pixel; callers pass
  // an end one past the last pixel.
  LineTo(dc, x2, y2);
}

namespace {
// Top row, left column, bottom row, right column, in that order.
void DrawFrame(HDC dc, const RECT* r, COLORREF topLeft, COLORREF bottomRight) {
  if (!dc || !r) return;
  DrawLine(dc, r->left, r->top, r->right, r->top, topLeft);
  DrawLine(dc, r->left, r->top, r->left, r->bottom, topLeft);
  // Right and bottom lie outside the frame, so a rectangle from 0 to 10 has its last row and
  // column at 9. Drawn later, these two lines own the top-right and bottom-left corners.
  DrawLine(dc, r->left, r->bottom - 1, r->right, r->bottom - 1, bottomRight);
  DrawLine(dc, r->right - 1, r->top, r->right - 1, r->bottom, bottomRight);
}
}  // namespace

void DrawGreyFrame(HDC dc, const RECT* rect) { DrawFrame(dc, rect, 0x909090, 0x909090); }

void DrawRedFrame(HDC dc, const RECT* rect) { DrawFrame(dc, rect, 0x0000E1, 0x0000C8); }

RECT GetRectInParent(HWND window) {
  RECT r = {};
  if (!GetWindowRect(window, &r)) return r;
  POINT corner = {r.left, r.top};
  HWND parent = GetParent(window);
  if (parent) ScreenToClient(parent, &corner);
  // Moves the whole rectangle by the corner's change, which keeps its size. A window at (110, 220)
  // in a parent whose client area starts at (100, 200) ends up at (10, 20); without a parent it
  // stays in screen coordinates.
  OffsetRect(&r, corner.x - r.left, corner.y - r.top);
  return r;
}

HFONT CreateControlFont(HDC dc) {
  // Callers may delete the result in both cases, as deleting a stock font does no harm.
  if (GetDeviceCaps(dc, LOGPIXELSY) == 96)
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  LOGFONTA lf = {};
  lf.lfHeight = 14;
  lf.lfWeight = FW_NORMAL;
  lstrcpynA(lf.lfFaceName, "Arial", LF_FACESIZE);
  return CreateFontIndirectA(&lf);
}

void CentreWindowOnParent(HWND window) {
  HWND parent = GetParent(window);
  if (!parent) parent = GetDesktopWindow();
  RECT w, p;
  if (!GetWindowRect(window, &w) || !GetWindowRect(parent, &p)) return;
  const int x = p.left + ((p.right - p.left) - (w.right - w.left)) / 2;
  const int y = p.top + ((p.bottom - p.top) - (w.bottom - w.top)) / 2;
  // Only moved: a dialog is centred before it is shown, and activating it here would give
  // the foreground to a window nobody sees yet (taking it from other programs).
  SetWindowPos(window, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}
