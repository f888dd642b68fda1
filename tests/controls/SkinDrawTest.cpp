// Blending, keyed copies, frames, bitmap loading and fonts, read back from the pixels drawn.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "resources/ResourceIds.h"
#include "controls/SkinDraw.h"
#include "tests/controls/SkinTestCanvas.h"
#include "tests/controls/TestResourceIds.h"

namespace {

// Byte order as the blend functions read it from an image. The fourth byte is transparency, not
// alpha: 0 is opaque and 255 is clear.
struct Rgbt {
  BYTE r, g, b, t;
};

// Builds a one-colour image with four bytes per pixel and no padding between rows, so its stride
// equals its width. A width or height of 0 gives an empty vector.
std::vector<BYTE> Image(int width, int height, Rgbt p) {
  std::vector<BYTE> v;
  for (int i = 0; i < width * height; ++i) v.insert(v.end(), {p.r, p.g, p.b, p.t});
  return v;
}

::testing::AssertionResult PixelIs(const Canvas& c, int x, int y, COLORREF want) {
  // Canvas::Pixel flushes GDI before it reads the bits, so drawing that is still batched is
  // counted. The result carries its own message, because a bare bool would lose the position and
  // both colours.
  COLORREF got = c.Pixel(x, y);
  if (got == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "pixel (" << x << ", " << y << ") is " << int(GetRValue(got)) << ","
         << int(GetGValue(got)) << "," << int(GetBValue(got)) << ", want " << int(GetRValue(want))
         << "," << int(GetGValue(want)) << "," << int(GetBValue(want));
}

}  // namespace

// One opaque-to-clear pixel over one destination pixel; expectations worked by hand from
// new = S + (((D - S) * f) >> 8) with f = t + 1 (t = 0 gives f = 0).
TEST(BlendImage, ArithmeticOfFadeTransparencyAndTint) {
  struct Case {
    const char* what;
    Rgbt image;
    COLORREF dest;
    // 255 means no fade. Any lower value sets a floor under the pixel's transparency, t' = fade +
    // (255 - fade) * t / 255, so an opaque pixel at fade 160 gets t' = 160 and f = 161.
    int fade;
    // The top byte is the divisor and the lower three are the channel multipliers. A divisor of
    // zero turns the tint off, as in the last case, and so does a tint of 0.
    DWORD tint;
    COLORREF want;
  } cases[] = {
      {"clear pixel keeps the destination",
       {10, 100, 200, 255},
       RGB(90, 60, 30),
       255,
       0,
       RGB(90, 60, 30)},
      {"opaque pixel replaces it", {10, 100, 200, 0}, RGB(90, 60, 30), 255, 0, RGB(10, 100, 200)},
      // f = 161: 200 + (-190 * 161 >> 8) = 80; 255 * 161 >> 8 = 160.
      {"fade 160 on an opaque pixel",
       {200, 0, 100, 0},
       RGB(10, 255, 100),
       160,
       0,
       RGB(80, 160, 100)},
      // f = 255: 255 * 255 >> 8 = 254; 255 - 255 = 0; 200 + (-48450 >> 8) = 10.
      {"fade 254 almost hides it", {0, 255, 200, 0}, RGB(255, 0, 10), 254, 0, RGB(254, 0, 10)},
      {"fade 255 is no fade", {0, 255, 200, 0}, RGB(255, 0, 10), 255, 0, RGB(0, 255, 200)},
      // T = 0x7B, f = 124: 24800 >> 8 = 96, 12400 >> 8 = 48, 31620 >> 8 = 123.
      {"shadow transparency", {0, 0, 0, 0x7B}, RGB(200, 100, 255), 255, 0, RGB(96, 48, 123)},
      // t = 160 + 95 * 128 / 255 = 207, f = 208.
      {"fade over a half-clear pixel", {0, 0, 0, 128}, RGB(255, 100, 10), 160, 0, RGB(207, 81, 8)},
      {"transparency 1 weighs 2", {0, 0, 0, 1}, RGB(255, 255, 255), 255, 0, RGB(1, 1, 1)},
      // 128 * 255 / 235 = 138, 128 * 248 / 235 = 135, 128 * 120 / 235 = 65.
      {"default tint on grey",
       {128, 128, 128, 0},
       RGB(0, 0, 0),
       255,
       kDefaultTint,
       RGB(138, 135, 65)},
      {"equal tint bytes change nothing",
       {10, 100, 200, 0},
       RGB(0, 0, 0),
       255,
       0x40404040,
       RGB(10, 100, 200)},
      // 250 * 255 / 235 = 271 -> 255, 250 * 248 / 235 = 263 -> 255, 250 * 120 / 235 = 127.
      {"tint is capped at 255",
       {250, 250, 250, 0},
       RGB(0, 0, 0),
       255,
       kDefaultTint,
       RGB(255, 255, 127)},
      {"tint with a zero divisor is no tint",
       {10, 100, 200, 0},
       RGB(0, 0, 0),
       255,
       0x00FFFFFF,
       RGB(10, 100, 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The single pixel lands in the middle of a 3 x 3 canvas, so the check at (0, 0) also catches
    // a blend that writes outside its rectangle.
    Canvas canvas(3, 3);
    canvas.Fill(c.dest);
    std::vector<BYTE> image = Image(1, 1, c.image);
    BlendImage(canvas.dc(), 1, 1, 1, 1, image.data(), c.fade, c.tint, 0);
    EXPECT_TRUE(PixelIs(canvas, 1, 1, c.want));
    EXPECT_TRUE(PixelIs(canvas, 0, 0, c.dest));
  }
}

// Draws the same grey image once for each tint area and probes both sides of each limit. In a 50 x
// 21 image, area 1 tints columns 2 to 48 and rows 2 to 19, area 2 columns 1 to 47 and rows 1 to
// 18, and area 0 everything. The limits are not symmetrical, so the two areas are not mirror
// images of each other.
TEST(BlendImage, TintAreasSpareTheirEdges) {
  const COLORREF tinted = RGB(138, 135, 65), plain = RGB(128, 128, 128);
  struct Case {
    int area, x, y;
    bool tinted;
  } cases[] = {
      // Area 1: columns and rows 2 .. size - 2.
      {1, 48, 10, true},
      {1, 49, 10, false},
      {1, 2, 10, true},
      {1, 1, 10, false},
      {1, 10, 19, true},
      {1, 10, 20, false},
      {1, 10, 2, true},
      {1, 10, 1, false},
      // Area 2: columns and rows 1 .. size - 3.
      {2, 1, 10, true},
      {2, 0, 10, false},
      {2, 47, 10, true},
      {2, 48, 10, false},
      {2, 10, 18, true},
      {2, 10, 19, false},
      {2, 10, 1, true},
      {2, 10, 0, false},
      {0, 0, 0, true},
      {0, 49, 20, true},
  };
  // Width and height differ so that a limit taken from the wrong axis shows up. The image is
  // opaque, so pixels outside the tint area must still be drawn, in their plain grey.
  std::vector<BYTE> grey = Image(50, 21, {128, 128, 128, 0});
  for (int area = 0; area <= 2; ++area) {
    // A new canvas for each area keeps pixels tinted in one round from passing a check in the
    // next.
    Canvas canvas(50, 21);
    BlendImage(canvas.dc(), 0, 0, 50, 21, grey.data(), 255, kDefaultTint, area);
    for (const Case& c : cases) {
      if (c.area != area) continue;
      SCOPED_TRACE(::testing::Message() << "area " << area);
      EXPECT_TRUE(PixelIs(canvas, c.x, c.y, c.tinted ? tinted : plain));
    }
  }
}

TEST(BlendImage, PlacesRowsAndSubRectangles) {
  // Image pixel (c, r) = (40c, 50r, 7), opaque, 5 x 4.
  std::vector<BYTE> image;
  // Each pixel's colour tells its column and row, so a flipped, shifted or wrongly strided copy
  // gives a wrong value. The largest products, 160 and 150, still fit a byte.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c) image.insert(image.end(), {BYTE(40 * c), BYTE(50 * r), 7, 0});
  const COLORREF back = RGB(1, 2, 3);

  Canvas whole(10, 10);
  whole.Fill(back);
  // The image covers columns 4 to 8 and rows 5 to 8. Canvas (6, 7) is therefore image (2, 2) =
  // (80, 100, 7), which also shows that the first image row is the top one.
  BlendImage(whole.dc(), 4, 5, 5, 4, image.data(), 255, 0, 0);
  EXPECT_TRUE(PixelIs(whole, 4, 5, RGB(0, 0, 7)));
  EXPECT_TRUE(PixelIs(whole, 8, 8, RGB(160, 150, 7)));
  EXPECT_TRUE(PixelIs(whole, 6, 7, RGB(80, 100, 7)));
  EXPECT_TRUE(PixelIs(whole, 3, 5, back));
  EXPECT_TRUE(PixelIs(whole, 9, 9, back));

  Canvas part(4, 4);
  part.Fill(back);
  // Takes 2 x 2 pixels from image (3, 1). The final 5 is the length of an image row in pixels; it
  // must be the full image's width, not the 2 being copied, or the second row would start in the
  // wrong place. Canvas (2, 2) gets image (4, 2) = (160, 100, 7).
  BlendImageRect(part.dc(), 1, 1, 2, 2, 3, 1, image.data(), 255, 5);
  EXPECT_TRUE(PixelIs(part, 1, 1, RGB(120, 50, 7)));
  EXPECT_TRUE(PixelIs(part, 2, 2, RGB(160, 100, 7)));
  EXPECT_TRUE(PixelIs(part, 0, 0, back));
  EXPECT_TRUE(PixelIs(part, 3, 3, back));

  Canvas rows(5, 2);
  rows.Fill(back);
  BlendImageRect(rows.dc(), 0, 0, 5, 2, 0, 1, image.data(), 160, 0);  // stride 0 = width
  // f = 161 over (1, 2, 3): image (4, 1) = (160, 50, 7) -> 160 + (-159 * 161 >> 8) = 60.
  EXPECT_TRUE(PixelIs(rows, 4, 0, RGB(60, 19, 4)));
  // This is image (0, 2) = (0, 100, 7). Red is 0 + (161 >> 8) = 0 and blue is 7 + (-644 >> 8) = 4,
  // because the shift rounds negative values down, here to -3.
  EXPECT_TRUE(PixelIs(rows, 0, 1, RGB(0, 38, 4)));  // 100 + (-15778 >> 8) = 38

  // A zero or negative width or height must draw nothing. One check after the three calls is
  // enough, since a write by any of them at the origin would remain visible.
  Canvas untouched(3, 3);
  untouched.Fill(back);
  BlendImage(untouched.dc(), 0, 0, 0, 3, image.data(), 255, 0, 0);
  BlendImage(untouched.dc(), 0, 0, 3, -1, image.data(), 255, 0, 0);
  BlendImageRect(untouched.dc(), 0, 0, -2, 2, 0, 0, image.data(), 255, 5);
  EXPECT_TRUE(PixelIs(untouched, 0, 0, back));
}

TEST(DrawKeyedBitmap, CopiesAllButTheKeyColour) {
  const COLORREF key = RGB(255, 0, 255), back = RGB(0x12, 0x34, 0x56);
  HDC screen = GetDC(nullptr);
  // Made from the screen DC because a bitmap compatible with a fresh memory DC would be monochrome
  // and lose the colours.
  HBITMAP source = CreateCompatibleBitmap(screen, 4, 3);
  ReleaseDC(nullptr, screen);
  {
    Canvas paint(1, 1);
    HDC dc = CreateCompatibleDC(paint.dc());
    HGDIOBJ old = SelectObject(dc, source);
    // A chequerboard: pixels with an odd x + y hold the key, the others a colour that tells their
    // position.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) SetPixel(dc, x, y, (x + y) % 2 ? key : RGB(10 * x, 20 * y, 99));
    // A bitmap can be selected into only one DC at a time, so it is released here before it is
    // handed to DrawKeyedBitmap.
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  Canvas canvas(10, 10);
  canvas.Fill(back);
  DrawKeyedBitmap(canvas.dc(), 5, 6, source, 1, 1, 3, 2, key);
  // Source (1, 1) is opaque, (2, 1) keyed, (3, 1) opaque, (1, 2) keyed, (2, 2) opaque.
  EXPECT_TRUE(PixelIs(canvas, 5, 6, RGB(10, 20, 99)));
  EXPECT_TRUE(PixelIs(canvas, 6, 6, back));
  EXPECT_TRUE(PixelIs(canvas, 7, 6, RGB(30, 20, 99)));
  EXPECT_TRUE(PixelIs(canvas, 5, 7, back));
  EXPECT_TRUE(PixelIs(canvas, 6, 7, RGB(20, 40, 99)));
  // The copy covers columns 5 to 7 and rows 6 to 7; these three pixels lie just left of, right of
  // and below it.
  EXPECT_TRUE(PixelIs(canvas, 4, 6, back));
  EXPECT_TRUE(PixelIs(canvas, 8, 6, back));
  EXPECT_TRUE(PixelIs(canvas, 5, 8, back));

  // A null bitmap is accepted and draws nothing.
  DrawKeyedBitmap(canvas.dc(), 0, 0, nullptr, 0, 0, 3, 3, key);
  EXPECT_TRUE(PixelIs(canvas, 0, 0, back));
  DeleteObject(source);
}

TEST(Frames, OutlineTheRectangleInside) {
  const COLORREF white = RGB(255, 255, 255);
  // Right and bottom are exclusive, as usual for a RECT, so the frame runs through columns 2 to 9
  // and rows 3 to 8.
  const RECT r = {2, 3, 10, 9};
  struct Case {
    int x, y;
    // COLORREF keeps red in its low byte: 0x0000E1 is red 225 for the top and left edges, 0x0000C8
    // the darker red 200 for the bottom and right.
    COLORREF grey, red;
  } cases[] = {
      {2, 3, 0x909090, 0x0000E1}, {6, 3, 0x909090, 0x0000E1},  // top row
      {2, 6, 0x909090, 0x0000E1},                              // left column
      {6, 8, 0x909090, 0x0000C8}, {9, 8, 0x909090, 0x0000C8},  // bottom row = bottom - 1
      {9, 5, 0x909090, 0x0000C8},                              // right column = right - 1
      {10, 5, white, white},      {6, 9, white, white},        // outside
      {1, 5, white, white},       {5, 5, white, white},        // outside and inside
  };
  Canvas grey(12, 12), red(12, 12);
  grey.Fill(white);
  red.Fill(white);
  DrawGreyFrame(grey.dc(), &r);
  DrawRedFrame(red.dc(), &r);
  for (const Case& c : cases) {
    EXPECT_TRUE(PixelIs(grey, c.x, c.y, c.grey));
    EXPECT_TRUE(PixelIs(red, c.x, c.y, c.red));
  }
}

// The end point is exclusive, as with GDI's LineTo: a line from x = 1 to x = 6 colours 1 to 5.
// Callers that need the last pixel must pass one more.
TEST(DrawLine, LeavesOutTheEndPoint) {
  Canvas canvas(8, 3);
  canvas.Fill(RGB(0, 0, 0));
  DrawLine(canvas.dc(), 1, 1, 6, 1, RGB(10, 20, 30));
  EXPECT_TRUE(PixelIs(canvas, 1, 1, RGB(10, 20, 30)));
  EXPECT_TRUE(PixelIs(canvas, 5, 1, RGB(10, 20, 30)));
  EXPECT_TRUE(PixelIs(canvas, 6, 1, RGB(0, 0, 0)));
  EXPECT_TRUE(PixelIs(canvas, 0, 1, RGB(0, 0, 0)));
}

namespace {
// Returns the pixels row by row from the top, whatever the order in which the bitmap stores them.
// The bitmap must not be selected into another DC, or it cannot be selected here.
std::vector<COLORREF> ReadBitmap(HBITMAP bitmap, int width, int height) {
  std::vector<COLORREF> out;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteDC(dc);
  return out;
}
}  // namespace

// Checks that the decoder clips an overlong run, follows a delta and skips the padding byte after
// an odd absolute run. Pixels the data never sets are expected to be black. The caller owns both
// the bitmap and the palette and deletes them.
TEST(LoadSkinBitmap, ExpandsRunLengthEightBitData) {
  HPALETTE palette = nullptr;
  HBITMAP bitmap = LoadSkinBitmap(GetModuleHandleA(nullptr), IDB_TEST_RLE8, &palette);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(palette, nullptr);
  BITMAP info;
  ASSERT_TRUE(GetObjectA(bitmap, sizeof info, &info));
  EXPECT_EQ(info.bmWidth, 6);
  EXPECT_EQ(info.bmHeight, 4);

  const COLORREF k = RGB(0, 0, 0), r = RGB(200, 10, 20), g = RGB(30, 180, 40), b = RGB(50, 60, 220),
                 w = RGB(255, 255, 255);
  // Top row first; the data is encoded bottom line first (see make_test_bitmaps.py).
  const std::vector<COLORREF> want = {
      b, b, b, b, b, b,  // run of 8 cut at the width
      k, k, k, k, k, w,  // reached by the delta
      g, g, k, k, k, k,  // ended by the delta
      r, r, r, g, b, w,  // run, then an odd absolute run
  };
  EXPECT_EQ(ReadBitmap(bitmap, 6, 4), want);

  // 8 bits: 256 entries; the five of the table, the rest black.
  PALETTEENTRY entries[256];
  // A palette of 256 entries is expected although the file's table is shorter; entry 200 lies
  // beyond the table and must be black.
  ASSERT_EQ(GetPaletteEntries(palette, 0, 256, entries), 256u);
  EXPECT_EQ(RGB(entries[3].peRed, entries[3].peGreen, entries[3].peBlue), b);
  EXPECT_EQ(RGB(entries[4].peRed, entries[4].peGreen, entries[4].peBlue), w);
  EXPECT_EQ(RGB(entries[200].peRed, entries[200].peGreen, entries[200].peBlue), k);
  DeleteObject(bitmap);
  DeleteObject(palette);
}

TEST(LoadSkinBitmap, BuildsThePaletteFromTheColourTable) {
  HPALETTE palette = nullptr;
  HBITMAP bitmap = LoadSkinBitmap(GetModuleHandleA(nullptr), IDB_TEST_PLAIN8, &palette);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(palette, nullptr);
  // Entry i of the table is (i, 255 - i, i / 2).
  PALETTEENTRY entries[256];
  ASSERT_EQ(GetPaletteEntries(palette, 0, 256, entries), 256u);
  // Red and blue differ in all of these but entry 0, so swapping them is caught: the file's table
  // stores blue first, a PALETTEENTRY red first. Entry 7, for example, must be (7, 248, 3).
  for (int i : {0, 7, 128, 255}) {
    EXPECT_EQ(entries[i].peRed, i);
    EXPECT_EQ(entries[i].peGreen, 255 - i);
    EXPECT_EQ(entries[i].peBlue, i / 2);
    EXPECT_EQ(entries[i].peFlags, 0);
  }
  // The pixels are indices 1, 2, 3 and 7, 200, 255. Bitmap rows are padded to four bytes, so a
  // width of 3 also shows whether the padding is skipped.
  const std::vector<COLORREF> want = {RGB(1, 254, 0), RGB(2, 253, 1),    RGB(3, 252, 1),
                                      RGB(7, 248, 3), RGB(200, 55, 100), RGB(255, 0, 127)};
  EXPECT_EQ(ReadBitmap(bitmap, 3, 2), want);
  DeleteObject(bitmap);
  DeleteObject(palette);
}

TEST(LoadSkinBitmap, MissingAndTrueColourResources) {
  // A made-up handle, only compared and never used. It tells a palette that was left alone from
  // one that was set to null.
  HPALETTE sentinel = reinterpret_cast<HPALETTE>(0x1234);
  HPALETTE palette = sentinel;
  EXPECT_EQ(LoadSkinBitmap(GetModuleHandleA(nullptr), 9999, &palette), nullptr);
  EXPECT_EQ(palette, sentinel);

  // The palette variable still holds the made-up handle, so the null found afterwards must have
  // been written by this call. There is then no palette to delete.
  HBITMAP background = LoadSkinBitmap(GetModuleHandleA(nullptr), IDB_BACKGROUND, &palette);
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(palette, nullptr);
  BITMAP info;
  ASSERT_TRUE(GetObjectA(background, sizeof info, &info));
  EXPECT_EQ(info.bmWidth, 428);
  EXPECT_EQ(info.bmHeight, 330);
  DeleteObject(background);
}

TEST(GetRawImage, PointsIntoTheModuleOrIsNull) {
  HINSTANCE self = GetModuleHandleA(nullptr);
  EXPECT_EQ(GetRawImage(self, 9999), nullptr);
  EXPECT_EQ(GetRawImage(self, IDB_TEST_RLE8), nullptr);  // a bitmap is no raw image
  const BYTE* face = GetRawImage(self, IDR_BYPASS_FACE);
  ASSERT_NE(face, nullptr);
  // Looks the resource up independently. Equal addresses mean that GetRawImage returns the
  // module's own resource data and not a copy, so the caller must neither free it nor write to it.
  HRSRC found = FindResourceA(self, MAKEINTRESOURCEA(IDR_BYPASS_FACE), RT_RCDATA);
  EXPECT_EQ(face, LockResource(LoadResource(self, found)));
  EXPECT_EQ(GetRawImage(self, IDR_BYPASS_FACE), face);
}

// At 96 DPI the function hands back the stock GUI font itself, which needs no deleting. The
// resolution is asserted first because the expectation is stated only for that value.
TEST(CreateControlFont, StockFontAtNinetySixDpi) {
  Canvas canvas(1, 1);
  ASSERT_EQ(GetDeviceCaps(canvas.dc(), LOGPIXELSY), 96) << "the test prefix runs at 96 DPI";
  EXPECT_EQ(CreateControlFont(canvas.dc()), GetStockObject(DEFAULT_GUI_FONT));
}
