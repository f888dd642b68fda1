// The committed artwork: every resource at its size and format, meters opaque, faces
// with their transparent corners.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <iterator>

#include "resources/ResourceIds.h"
#include "controls/SkinDraw.h"

namespace {

// Checks the images linked into the test program against fixed sizes, depths and sample pixels.
// Bitmap resources are read through the header at the start of their data, raw ones through their
// byte count and the pixels GetRawImage returns. Raw images hold nothing but pixels, so the width
// in the table is what turns a position into a byte offset, and a wrong entry would misplace the
// reads.
const BITMAPINFOHEADER* BitmapHeader(int id) {
  HINSTANCE self = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(self, MAKEINTRESOURCEA(id), RT_BITMAP);
  return found ? static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(self, found)))
               : nullptr;
}

// Yields 0 for a missing resource; no table entry has an expected size of 0, so absence fails the
// size test without a check of its own.
DWORD RawSize(int id) {
  HINSTANCE self = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(self, MAKEINTRESOURCEA(id), RT_RCDATA);
  return found ? SizeofResource(self, found) : 0;
}

struct RawImage {
  int id, width, height;
};
// clang-format off
const RawImage kRawImages[] = {
    {IDR_EDIT_FACE, 40, 21},
    {IDR_SLIDER_THUMB, 29, 16},
    {IDR_ARROW_FACE, 15, 21},
    {IDR_ARROW_FACE_PRESSED, 15, 21},
    {IDR_SETUP_FACE, 61, 21},
    {IDR_SETUP_FACE_PRESSED, 61, 21},
    {IDR_BUTTON_FACE, 76, 21},
    {IDR_BUTTON_FACE_PRESSED, 76, 21},
    {IDR_HELP_FACE, 24, 21},
    {IDR_HELP_FACE_PRESSED, 24, 21},
    {IDR_BYPASS_FACE, 50, 21},
    {IDR_BYPASS_FACE_PRESSED, 50, 21},
    {IDR_INPUT_METER_LIT, 12, 144},
    {IDR_INPUT_METER_UNLIT, 12, 144},
    {IDR_SWEEP_METER_LIT, 154, 12},
    {IDR_THRESHOLD_THUMB, 18, 13},
    {IDR_SWEEP_METER_UNLIT, 154, 12},
};
// clang-format on

int Transparency(int id, int width, int x, int y) {
  // Four bytes per pixel, rows without padding, transparency last: 0 is opaque, 255 clear. In a
  // 15-wide face pixel (14, 20) is at (20 * 15 + 14) * 4 + 3 = 1259, the last of 1260 bytes.
  return GetRawImage(GetModuleHandleA(nullptr), id)[(y * width + x) * 4 + 3];
}

}  // namespace

TEST(Artwork, BitmapsHaveTheirSizesAndDepths) {
  const struct {
    int id, width, height, bits;
  } bitmaps[] = {
      {IDB_BACKGROUND, 428, 330, 24}, {IDB_LED_OFF, 12, 9, 24},    {IDB_LED_HELD, 12, 9, 24},
      {IDB_LED_LIT, 12, 9, 24},       {IDB_CYCLE_GLYPH, 7, 11, 4},
  };
  for (const auto& b : bitmaps) {
    SCOPED_TRACE(b.id);
    const BITMAPINFOHEADER* h = BitmapHeader(b.id);
    // ASSERT ends the test here, since the lines below read through h.
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->biWidth, b.width);
    EXPECT_EQ(h->biHeight, b.height);
    EXPECT_EQ(h->biBitCount, b.bits);
  }
}

TEST(Artwork, CycleGlyphIsDrawnOnMagenta) {
  HINSTANCE self = GetModuleHandleA(nullptr);
  HBITMAP glyph = LoadBitmapA(self, MAKEINTRESOURCEA(IDB_CYCLE_GLYPH));
  ASSERT_NE(glyph, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, glyph);
  int key = 0, ink = 0;
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 7; ++x) (GetPixel(dc, x, y) == RGB(255, 0, 255) ? key : ink)++;
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(glyph);
  EXPECT_GT(key, 30) << "the corners and the middle show the background";
  EXPECT_GT(ink, 12) << "the arrow itself";
}

TEST(Artwork, RawImagesHaveTheExactSizeOfTheirControls) {
  for (const RawImage& r : kRawImages) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(RawSize(r.id), DWORD(r.width * r.height * 4));
  }
}

TEST(Artwork, MetersAreOpaqueAndFacesHaveClearCorners) {
  for (int id :
       {IDR_INPUT_METER_LIT, IDR_INPUT_METER_UNLIT, IDR_SWEEP_METER_LIT, IDR_SWEEP_METER_UNLIT}) {
    // Each id listed in the loop must have an entry in kRawImages, because the result of the
    // search is dereferenced directly.
    const RawImage& r = *std::find_if(std::begin(kRawImages), std::end(kRawImages),
                                      [id](const RawImage& i) { return i.id == id; });
    int clear = 0;
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) clear += Transparency(id, r.width, x, y) != 0;
    EXPECT_EQ(clear, 0) << "meter image " << id;
  }
  for (const RawImage& r : kRawImages) {
    // Height 21 picks out the button-like faces: meters are 144 or 12 high, thumbs 16 or 13. The
    // edit face shares that height and is left out by its id.
    if (r.height != 21 || r.id == IDR_EDIT_FACE) continue;
    SCOPED_TRACE(r.id);
    EXPECT_EQ(Transparency(r.id, r.width, 0, 0), 255);
    EXPECT_EQ(Transparency(r.id, r.width, r.width - 1, r.height - 1), 255);
    EXPECT_EQ(Transparency(r.id, r.width, r.width / 2, r.height / 2), 0) << "an opaque face";
  }
  // Lit vertical meter: green at the bottom, red at the top.
  const BYTE* lit = GetRawImage(GetModuleHandleA(nullptr), IDR_INPUT_METER_LIT);
  // Row 140 of 144, column 6 of 12; the colour bytes run red, green, blue.
  const BYTE* bottom = lit + (140 * 12 + 6) * 4;
  const BYTE* top = lit + (3 * 12 + 6) * 4;
  EXPECT_GT(bottom[1], bottom[0]);
  EXPECT_GT(top[0], top[1]);
  const BYTE* blue =
      GetRawImage(GetModuleHandleA(nullptr), IDR_SWEEP_METER_LIT) + (6 * 154 + 70) * 4;
  EXPECT_GT(blue[2], blue[0]);
}
