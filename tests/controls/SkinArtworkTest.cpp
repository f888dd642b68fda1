// The committed artwork: every resource at its size and format, meters opaque, faces
// with their transparent corners.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <iterator>

#include "resources/ResourceIds.h"
#include "controls/SkinDraw.h"
#include "editor/PageLayout.h"

namespace {

// A bitmap resource has no file header, so its data starts directly with the BITMAPINFOHEADER. The
// pointer belongs to the loaded module and is not freed. Null when the resource is missing.
const BITMAPINFOHEADER* BitmapHeader(int id) {
  HINSTANCE self = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(self, MAKEINTRESOURCEA(id), RT_BITMAP);
  return found ? static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(self, found)))
               : nullptr;
}

// A missing resource gives 0, which fails the size comparison in the test.
DWORD RawSize(int id) {
  HINSTANCE self = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(self, MAKEINTRESOURCEA(id), RT_RCDATA);
  return found ? SizeofResource(self, found) : 0;
}

// Raw images carry no header, so this table is where the tests get their dimensions; a wrong width
// would make them read the wrong pixels.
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
  // The fourth byte of a pixel is transparency, not opacity: 0 is opaque and 255 fully clear.
  // Nothing checks the range, so x and y must lie inside the image. For 76 x 21 the last pixel
  // (75, 20) gives index 6383, the last of 6384 bytes.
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
    // Stops the test before the null header is read.
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->biWidth, b.width);
    // A positive height also means that the rows are stored bottom-up, which BackgroundLuma relies
    // on.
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
  // Each of the 77 pixels counts either as key or as ink.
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
    // Four bytes per pixel without row padding: 40 x 21 gives 3360.
    EXPECT_EQ(RawSize(r.id), DWORD(r.width * r.height * 4));
  }
}

TEST(Artwork, MetersAreOpaqueAndFacesHaveClearCorners) {
  for (int id :
       {IDR_INPUT_METER_LIT, IDR_INPUT_METER_UNLIT, IDR_SWEEP_METER_LIT, IDR_SWEEP_METER_UNLIT}) {
    // The result is used without an end check, so each meter listed above must be in kRawImages.
    const RawImage& r = *std::find_if(std::begin(kRawImages), std::end(kRawImages),
                                      [id](const RawImage& i) { return i.id == id; });
    int clear = 0;
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) clear += Transparency(id, r.width, x, y) != 0;
    EXPECT_EQ(clear, 0) << "meter image " << id;
  }
  for (const RawImage& r : kRawImages) {
    // A height of 21 picks out the button faces, as the meters and thumbs have other heights. The
    // edit face is also 21 high and is left out by its id. A new image of that height is checked
    // automatically.
    if (r.height != 21 || r.id == IDR_EDIT_FACE) continue;
    SCOPED_TRACE(r.id);
    EXPECT_EQ(Transparency(r.id, r.width, 0, 0), 255);
    EXPECT_EQ(Transparency(r.id, r.width, r.width - 1, r.height - 1), 255);
    EXPECT_EQ(Transparency(r.id, r.width, r.width / 2, r.height / 2), 0) << "an opaque face";
  }
  // Lit vertical meter: green at the bottom, red at the top.
  const BYTE* lit = GetRawImage(GetModuleHandleA(nullptr), IDR_INPUT_METER_LIT);
  // Row 140, column 6 of the 12-pixel-wide image. Raw pixels are stored red, green, blue, the
  // reverse of the background bitmap's order.
  const BYTE* bottom = lit + (140 * 12 + 6) * 4;
  const BYTE* top = lit + (3 * 12 + 6) * 4;
  EXPECT_GT(bottom[1], bottom[0]);
  EXPECT_GT(top[0], top[1]);
  const BYTE* blue =
      GetRawImage(GetModuleHandleA(nullptr), IDR_SWEEP_METER_LIT) + (6 * 154 + 70) * 4;
  EXPECT_GT(blue[2], blue[0]);
}

namespace {

// A pixel of the page background's bitmap (24-bit, bottom-up) as its luminance.
int BackgroundLuma(const BITMAPINFOHEADER* h, int x, int y) {
  // A 24-bit bitmap without a colour table has its pixels right behind the header.
  const BYTE* bits = reinterpret_cast<const BYTE*>(h) + h->biSize;
  // Bitmap rows are padded to a multiple of 4 bytes; 428 pixels take 1284, which needs no padding.
  const int stride = (h->biWidth * 3 + 3) & ~3;
  const BYTE* p = bits + static_cast<size_t>(h->biHeight - 1 - y) * stride + x * 3;
  // The bytes are blue, green, red. The weights add up to 1000, so the result stays within 0 to
  // 255.
  return (p[2] * 299 + p[1] * 587 + p[0] * 114) / 1000;
}

// The starting values describe a rectangle without ink: no rows, and no lowest row.
struct Ink {
  int darkest = 255, rows = 0, lowest = -1;
};

// The ink (clearly darker than the brushed metal) of a rectangle of the background.
Ink InkIn(const BITMAPINFOHEADER* h, int left, int top, int right, int bottom) {
  Ink ink;
  for (int y = top; y < bottom; ++y) {
    bool inked = false;
    for (int x = left; x < right; ++x) {
      const int luma = BackgroundLuma(h, x, y);
      // Updated for pixels that are not ink too, so it is meaningful even when no row counts.
      ink.darkest = std::min(ink.darkest, luma);
      inked = inked || luma < 170;
    }
    if (!inked) continue;
    ++ink.rows;
    // Rows are visited downwards, so the last inked one is the lowest. It is a row of the whole
    // background, not of the rectangle.
    ink.lowest = y;
  }
  return ink;
}

}  // namespace

// The filter's column headings are printed as the units are, as tall and as dark, with
// two clear rows between each heading and the field under it.
TEST(Artwork, FilterHeadingsStandClearOfTheirFieldsAndShowAsTheUnits) {
  const BITMAPINFOHEADER* h = BitmapHeader(IDB_BACKGROUND);
  ASSERT_NE(h, nullptr);
  const PageCell freq = PageCellOf(IDC_HIGHFREQ_FIELD);
  const int unitLeft = freq.x + freq.width + 2;  // "Hz" after the field
  const Ink unit = InkIn(h, unitLeft, freq.y, unitLeft + 16, freq.y + freq.height);
  // Without ink in the unit, the row comparison below would pass for any heading.
  ASSERT_GT(unit.rows, 0);
  for (int id : {IDC_HIGHFREQ_FIELD, IDC_HIGHQ_FIELD, IDC_HIGHGAIN_FIELD}) {
    SCOPED_TRACE(id);
    const PageCell field = PageCellOf(id);
    // Looks only at the 12 rows directly above the field.
    const Ink heading = InkIn(h, field.x, field.y - 12, field.x + field.width, field.y);
    ASSERT_GT(heading.rows, 0);
    // With a field at y = 100 the heading may reach row 97, leaving 98 and 99 clear.
    EXPECT_LE(heading.lowest, field.y - 3) << "the heading touches its field";
    EXPECT_GE(heading.rows, unit.rows) << "smaller than the units";
    EXPECT_LE(heading.darkest, unit.darkest + 10) << "paler than the units";
  }
}
