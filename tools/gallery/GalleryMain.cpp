// wahwah-gallery: every skinned control class in each of its states on one window over the
// skin's background, captured to a bitmap file.
//   wahwah-gallery [OUTPUT.bmp] [--hold] | --captions
// Without --hold the program captures its window and exits; with it the window stays open.
// --captions lists each state's class and caption instead, one a line.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "resources/ResourceIds.h"
#include "controls/Edit.h"
#include "controls/GdiGuards.h"
#include "controls/Meter.h"
#include "controls/PushButton.h"
#include "controls/SkinControls.h"
#include "controls/SkinDraw.h"
#include "controls/Slider.h"
#include "controls/StaticControls.h"
#include "editor/PageLayout.h"

namespace {

// The client size, shared by the background, the window and the captured file. The lowest row of
// meters ends at 386 + 144 = 530, which leaves room for its captions above 566.
const int kWidth = 920, kHeight = 566;
const int kPanelX = 440;  // the states panel, right of the page
const COLORREF kPanel = RGB(204, 205, 201), kInk = RGB(44, 46, 50), kSoft = RGB(92, 94, 98);

enum Kind { kButton, kSlider, kEdit, kMeter, kText, kImage };
// How a control is shown. SetUp handles kPeakHold; main handles the rest, with EnableWindow for
// the disabled looks, a check message for the lit ones, and focus, mouse and key messages once the
// window is up. For page items main acts on kDisabled only.
enum Look { kPlain, kDisabled, kFocused, kLit, kLitDisabled, kPressed, kEditing, kPeakHold };

// One control as a table row. The rows are filled by position, here and in OnPage, so a new or
// moved field means changing both tables and OnPage together. Which of the number fields count
// depends on kind.
struct Item {
  Kind kind;
  int x, y, w, h;
  // Goes to CreateWindowExA as it is, with two bits also read here: 1 on an image picks the no-hit
  // class in Create, and 0x100 on a text makes SetUp format a peak readout.
  DWORD style;
  const char* text;
  int image, image2;  // faces, field image, thumb, meter unlit/lit, or bitmap ID
  int lo, hi, value;  // slider range and value; meter range and level
  int ticks;          // slider ticks; for a vertical slider its thumb length
  Look look;
  // Also the mark that tells the two tables apart: SetUp tests it to choose peak values. Each row
  // of kStates needs one, because --captions prints it without a check.
  const char* caption;  // state name under the control (null on the page)
};

// The names must match the classes that are registered before the first control is created. The
// no-hit image has no kind of its own; Create swaps its name in.
const char* ClassOf(Kind k) {
  switch (k) {
    case kButton: return "kv:PushButton";
    case kSlider: return "kv:Slider";
    case kEdit: return "kv:Edit";
    case kMeter: return "kv:Meter";
    case kText: return "kv:StaticText";
    case kImage: return "kv:StaticImage";
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler can point
  // out a kind that was added but not handled.
  return "";
}

// A control at its place on the page (PageLayout.h).
constexpr Item OnPage(int id, Kind kind, DWORD style, const char* text, int image, int image2,
                      int lo, int hi, int value, int ticks, Look look) {
  // Position and size come from the page layout by control ID, so a change to the layout moves the
  // gallery's copy too. The page sits at the window's origin, so its cells need no offset.
  const PageCell cell = PageCellOf(id);
  return Item{kind,   cell.x, cell.y, cell.width, cell.height, style, text,   image,
              image2, lo,     hi,     value,      ticks,       look,  nullptr};
}

// The page as the editor lays it out, in a realistic state (mode Triggered).
// clang-format off
const Item kPage[] = {
    OnPage(IDC_BYPASS, kButton, 0, "Bypass", IDR_BYPASS_FACE, IDR_BYPASS_FACE_PRESSED, 0, 0, 0, 0, kPlain),
    OnPage(IDC_UNDO, kButton, 0, "Undo", IDR_BUTTON_FACE, IDR_BUTTON_FACE_PRESSED, 0, 0, 0, 0, kPlain),
    OnPage(IDC_SETUP, kButton, 0, "Setup A", IDR_SETUP_FACE, IDR_SETUP_FACE_PRESSED, 0, 0, 0, 0, kPlain),
    OnPage(IDC_SETUP_MENU, kButton, BTNS_DROPDOWN, "", IDR_ARROW_FACE, IDR_ARROW_FACE_PRESSED, 0, 0, 0, 0, kPlain),
    OnPage(IDC_RESET, kButton, 0, "Reset", IDR_BUTTON_FACE, IDR_BUTTON_FACE_PRESSED, 0, 0, 0, 0, kPlain),
    OnPage(IDC_PRESETS, kButton, BTNS_DROPDOWN, "Presets", IDR_BUTTON_FACE, IDR_BUTTON_FACE_PRESSED, 0, 0, 0, 0, kPlain),
    OnPage(IDC_HELP_BUTTON, kButton, 0, "?", IDR_HELP_FACE, IDR_HELP_FACE_PRESSED, 0, 0, 0, 0, kPlain),
    OnPage(IDC_MODE, kButton, BTNS_CYCLE, "Triggered", IDR_BUTTON_FACE, IDR_BUTTON_FACE_PRESSED, 0, 0, 0, 0, kPlain),
    OnPage(IDC_SWEEP_METER, kMeter, 0x60, nullptr, IDR_SWEEP_METER_UNLIT, IDR_SWEEP_METER_LIT, 0, 1000, 620, 0, kPlain),
    OnPage(IDC_WAH_FIELD, kEdit, 0x87, "50", IDR_EDIT_FACE, 0, 0, 0, 0, 0, kPlain),
    OnPage(IDC_WAH_SLIDER, kSlider, 0, nullptr, IDR_SLIDER_THUMB, 0, 0, 100, 50, 10, kPlain),
    OnPage(IDC_TEMPO_FIELD, kEdit, 0x87, "120", IDR_EDIT_FACE, 0, 0, 0, 0, 0, kDisabled),
    OnPage(IDC_TEMPO_SLIDER, kSlider, 0, nullptr, IDR_SLIDER_THUMB, 0, 1, 300, 120, 20, kDisabled),
    OnPage(IDC_ATTACK_FIELD, kEdit, 0x86, "200", IDR_EDIT_FACE, 0, 0, 0, 0, 0, kPlain),
    OnPage(IDC_ATTACK_SLIDER, kSlider, 0, nullptr, IDR_SLIDER_THUMB, 0, 10, 1000, 200, 50, kPlain),
    OnPage(IDC_RELEASE_FIELD, kEdit, 0x86, "300", IDR_EDIT_FACE, 0, 0, 0, 0, 0, kPlain),
    OnPage(IDC_RELEASE_SLIDER, kSlider, 0, nullptr, IDR_SLIDER_THUMB, 0, 10, 2000, 300, 100, kPlain),
    OnPage(IDC_HIGHFREQ_FIELD, kEdit, 0x86, "2020", IDR_EDIT_FACE, 0, 0, 0, 0, 0, kPlain),
    OnPage(IDC_HIGHFREQ_SLIDER, kSlider, 0, nullptr, IDR_SLIDER_THUMB, 0, 100, 4000, 2020, 500, kPlain),
    OnPage(IDC_HIGHQ_FIELD, kEdit, 0x87, "2.5", IDR_EDIT_FACE, 0, 0, 0, 0, 0, kPlain),
    OnPage(IDC_HIGHGAIN_FIELD, kEdit, 0x87, "-2.0", IDR_EDIT_FACE, 0, 0, 0, 0, 0, kPlain),
    OnPage(IDC_LOWFREQ_FIELD, kEdit, 0x86, "784", IDR_EDIT_FACE, 0, 0, 0, 0, 0, kPlain),
    OnPage(IDC_LOWFREQ_SLIDER, kSlider, 0, nullptr, IDR_SLIDER_THUMB, 0, 100, 4000, 784, 500, kPlain),
    OnPage(IDC_LOWQ_FIELD, kEdit, 0x87, "7.4", IDR_EDIT_FACE, 0, 0, 0, 0, 0, kPlain),
    OnPage(IDC_LOWGAIN_FIELD, kEdit, 0x87, "-1.1", IDR_EDIT_FACE, 0, 0, 0, 0, 0, kPlain),
    OnPage(IDC_MIX_FIELD, kEdit, 0x87, "100", IDR_EDIT_FACE, 0, 0, 0, 0, 0, kPlain),
    OnPage(IDC_MIX_SLIDER, kSlider, 0, nullptr, IDR_SLIDER_THUMB, 0, 0, 100, 100, 10, kPlain),
    OnPage(IDC_OUTPUT_FIELD, kEdit, 0x87, "12.0", IDR_EDIT_FACE, 0, 0, 0, 0, 0, kPlain),
    OnPage(IDC_OUTPUT_SLIDER, kSlider, 0, nullptr, IDR_SLIDER_THUMB, 0, 0, 360, 120, 30, kPlain),
    OnPage(IDC_THRESHOLD_FIELD, kEdit, 0x87, "-20.0", IDR_EDIT_FACE, 0, 0, 0, 0, 0, kPlain),
    OnPage(IDC_THRESHOLD_SLIDER, kSlider, SLDS_VERTICAL, nullptr, IDR_THRESHOLD_THUMB, 0, -600, 0, -200, 13, kPlain),
    // A loud moment that reached full scale on both channels: both peak lines at 0 dB,
    // the readout 0.0 on both sides and both clip lights lit; the levels have fallen since.
    OnPage(IDC_INPUT_METER_LEFT, kMeter, 0x9, nullptr, IDR_INPUT_METER_UNLIT, IDR_INPUT_METER_LIT, -600, 0, -180, 0, kPeakHold),
    OnPage(IDC_INPUT_METER_RIGHT, kMeter, 0x9, nullptr, IDR_INPUT_METER_UNLIT, IDR_INPUT_METER_LIT, -600, 0, -240, 0, kPeakHold),
    OnPage(IDC_PEAK_READOUT, kText, 0x101, nullptr, 0, 0, 0, 0, 0, 0, kPlain),
    OnPage(IDC_CLIP_LIGHT_1, kImage, 0, nullptr, IDB_LED_LIT, 0, 0, 0, 0, 0, kPlain),
    OnPage(IDC_CLIP_LIGHT_2, kImage, 0, nullptr, IDB_LED_LIT, 0, 0, 0, 0, 0, kPlain),
};
// clang-format on

// Each class in its states, with the state's name under it.
const int P = kPanelX;
// clang-format off
const Item kStates[] = {
    {kButton, P, 26, 76, 21, 0, "Normal", IDR_BUTTON_FACE, IDR_BUTTON_FACE_PRESSED, 0, 0, 0, 0, kPlain, "enabled"},
    {kButton, P + 92, 26, 76, 21, 0, "Focused", IDR_BUTTON_FACE, IDR_BUTTON_FACE_PRESSED, 0, 0, 0, 0, kFocused, "focused"},
    {kButton, P + 184, 26, 76, 21, 0, "Bypass", IDR_BUTTON_FACE, IDR_BUTTON_FACE_PRESSED, 0, 0, 0, 0, kLit, "lit"},
    {kButton, P + 276, 26, 76, 21, 0, "Pressed", IDR_BUTTON_FACE, IDR_BUTTON_FACE_PRESSED, 0, 0, 0, 0, kPressed, "pressed"},
    {kButton, P + 368, 26, 76, 21, 0, "Disabled", IDR_BUTTON_FACE, IDR_BUTTON_FACE_PRESSED, 0, 0, 0, 0, kDisabled, "disabled"},
    {kButton, P, 74, 76, 21, 0, "Bypass", IDR_BUTTON_FACE, IDR_BUTTON_FACE_PRESSED, 0, 0, 0, 0, kLitDisabled, "lit, disabled"},
    {kButton, P + 92, 74, 76, 21, BTNS_DROPDOWN, "Presets", IDR_BUTTON_FACE, IDR_BUTTON_FACE_PRESSED, 0, 0, 0, 0, kPlain, "drop-down"},
    {kButton, P + 184, 74, 76, 21, BTNS_CYCLE, "Auto Wah", IDR_BUTTON_FACE, IDR_BUTTON_FACE_PRESSED, 0, 0, 0, 0, kPlain, "cycle"},
    {kButton, P + 276, 74, 15, 21, BTNS_DROPDOWN, "", IDR_ARROW_FACE, IDR_ARROW_FACE_PRESSED, 0, 0, 0, 0, kPressed, "arrow"},
    {kButton, P + 306, 74, 24, 21, 0, "?", IDR_HELP_FACE, IDR_HELP_FACE_PRESSED, 0, 0, 0, 0, kLit, "help"},
    {kButton, P + 334, 74, 50, 21, 0, "Bypass", IDR_BYPASS_FACE, IDR_BYPASS_FACE_PRESSED, 0, 0, 0, 0, kLit, "bypass"},
    {kButton, P + 394, 74, 61, 21, 0, "Setup B", IDR_SETUP_FACE, IDR_SETUP_FACE_PRESSED, 0, 0, 0, 0, kPressed, "setup"},
    {kSlider, P, 134, 136, 20, 0, nullptr, IDR_SLIDER_THUMB, 0, 0, 100, 25, 10, kPlain, "enabled"},
    {kSlider, P + 156, 134, 136, 20, 0, nullptr, IDR_SLIDER_THUMB, 0, 0, 100, 50, 10, kFocused, "focused"},
    {kSlider, P + 312, 134, 136, 20, 0, nullptr, IDR_SLIDER_THUMB, 0, 0, 100, 75, 10, kDisabled, "disabled"},
    {kEdit, P, 192, 40, 21, 0x82, "50", IDR_EDIT_FACE, 0, 0, 0, 0, 0, kPlain, "enabled"},
    {kEdit, P + 70, 192, 40, 21, 0x82, "120", IDR_EDIT_FACE, 0, 0, 0, 0, 0, kFocused, "focused"},
    {kEdit, P + 140, 192, 40, 21, 0x82, "200", IDR_EDIT_FACE, 0, 0, 0, 0, 0, kDisabled, "disabled"},
    {kEdit, P + 210, 192, 40, 21, 0x80, "7.4", IDR_EDIT_FACE, 0, 0, 0, 0, 0, kPlain, "left"},
    {kEdit, P + 280, 192, 40, 21, 0x82, "4.5", IDR_EDIT_FACE, 0, 0, 0, 0, 0, kEditing, "inline editor"},
    {kText, P, 250, 64, 14, 0, "Label", 0, 0, 0, 0, 0, 0, kPlain, "text"},
    {kText, P + 76, 251, 60, 11, 0x101, nullptr, 0, 0, 0, 0, 0, 0, kPlain, "readout"},
    {kImage, P + 160, 252, 12, 9, 0, nullptr, IDB_LED_OFF, 0, 0, 0, 0, 0, kPlain, "off"},
    {kImage, P + 190, 252, 12, 9, 0, nullptr, IDB_LED_HELD, 0, 0, 0, 0, 0, kPlain, "dim"},
    {kImage, P + 220, 252, 12, 9, 0, nullptr, IDB_LED_LIT, 0, 0, 0, 0, 0, kPlain, "lit"},
    {kImage, P + 260, 252, 12, 9, 1, nullptr, IDB_LED_LIT, 0, 0, 0, 0, 0, kPlain, "no hit"},
    {kMeter, P, 302, 154, 12, 0x40, nullptr, IDR_SWEEP_METER_UNLIT, IDR_SWEEP_METER_LIT, 0, 1000, 0, 0, kPlain, "marker 0"},
    {kMeter, P + 160, 302, 154, 12, 0x40, nullptr, IDR_SWEEP_METER_UNLIT, IDR_SWEEP_METER_LIT, 0, 1000, 500, 0, kPlain, "marker 500"},
    {kMeter, P + 320, 302, 154, 12, 0x40, nullptr, IDR_SWEEP_METER_UNLIT, IDR_SWEEP_METER_LIT, 0, 1000, 1000, 0, kPlain, "marker 1000"},
    {kMeter, P, 330, 154, 12, 0, nullptr, IDR_SWEEP_METER_UNLIT, IDR_SWEEP_METER_LIT, 0, 1000, 350, 0, kPlain, "bar 350"},
    {kMeter, P + 160, 330, 154, 12, 0, nullptr, IDR_SWEEP_METER_UNLIT, IDR_SWEEP_METER_LIT, 0, 1000, 1000, 0, kPlain, "bar full"},
    {kMeter, P + 320, 330, 154, 12, 0x40, nullptr, IDR_SWEEP_METER_UNLIT, IDR_SWEEP_METER_LIT, 0, 1000, -9999, 0, kPlain, "no level"},
    // Vertical meters under the page: levels across the scale, peak hold, inverted.
    {kMeter, 24, 386, 12, 144, 0x1, nullptr, IDR_INPUT_METER_UNLIT, IDR_INPUT_METER_LIT, -600, 0, -9999, 0, kPlain, "-Inf"},
    {kMeter, 64, 386, 12, 144, 0x1, nullptr, IDR_INPUT_METER_UNLIT, IDR_INPUT_METER_LIT, -600, 0, -600, 0, kPlain, "-60"},
    {kMeter, 104, 386, 12, 144, 0x1, nullptr, IDR_INPUT_METER_UNLIT, IDR_INPUT_METER_LIT, -600, 0, -450, 0, kPlain, "-45"},
    {kMeter, 144, 386, 12, 144, 0x1, nullptr, IDR_INPUT_METER_UNLIT, IDR_INPUT_METER_LIT, -600, 0, -300, 0, kPlain, "-30"},
    {kMeter, 184, 386, 12, 144, 0x1, nullptr, IDR_INPUT_METER_UNLIT, IDR_INPUT_METER_LIT, -600, 0, -150, 0, kPlain, "-15"},
    {kMeter, 224, 386, 12, 144, 0x1, nullptr, IDR_INPUT_METER_UNLIT, IDR_INPUT_METER_LIT, -600, 0, 0, 0, kPlain, "0"},
    {kMeter, 264, 386, 12, 144, 0x9, nullptr, IDR_INPUT_METER_UNLIT, IDR_INPUT_METER_LIT, -600, 0, -300, 0, kPeakHold, "peak"},
    {kMeter, 314, 386, 12, 144, 0x3, nullptr, IDR_INPUT_METER_UNLIT, IDR_INPUT_METER_LIT, -600, 0, -150, 0, kPlain, "inverted"},
    {kSlider, 360, 382, 18, 152, SLDS_VERTICAL, nullptr, IDR_THRESHOLD_THUMB, 0, -600, 0, -300, 13, kPlain, "enabled"},
    {kSlider, 420, 382, 18, 152, SLDS_VERTICAL, nullptr, IDR_THRESHOLD_THUMB, 0, -600, 0, -100, 13, kFocused, "focused"},
    {kSlider, 480, 382, 18, 152, SLDS_VERTICAL, nullptr, IDR_THRESHOLD_THUMB, 0, -600, 0, -500, 13, kDisabled, "disabled"},
};
// clang-format on

struct SectionTitle {
  // Top left corner of the text in client coordinates.
  int x, y;
  const char* text;
};
// Over the states panel a title stands 18 pixels above its first row of controls, as 116 over the
// sliders at 134. Moving a row in kStates means moving its title here.
const SectionTitle kTitles[] = {
    {P, 8, "kv:PushButton"},
    {P, 116, "kv:Slider"},
    {P, 174, "kv:Edit"},
    {P, 232, "kv:StaticText, kv:StaticImage, kv:StaticNoHitImage"},
    {P, 284, "kv:Meter"},
    {8, 364, "kv:Meter, vertical"},
    {344, 364, "kv:Slider, vertical"},
};

// Built once, before the window exists: GalleryProc paints it on every erase and Create hands it
// to every control. It has to live as long as the window does.
HBITMAP g_background;
// Must be created before the controls, because SetUp gives it to the readouts and measures their
// text with it.
HFONT g_readoutFont;
// Name of the window property that holds a control's own procedure. Keeping it on the window lets
// one KeepFocusLook serve controls of different classes.
const char kOldProc[] = "kv.gallery.proc";

// Keeps a focused look on screen after the focus moves on: the control never hears that it
// lost the focus, so it does not repaint without it.
LRESULT CALLBACK KeepFocusLook(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // main stores the property before it swaps the procedure, so it is there from the first message
  // that arrives here.
  WNDPROC old = reinterpret_cast<WNDPROC>(GetPropA(w, kOldProc));
  if (m == WM_KILLFOCUS) return 0;
  // CallWindowProcA is needed rather than a direct call, since the value read with
  // GetWindowLongPtrA may be a handle that only this function understands.
  return old ? CallWindowProcA(old, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

// cx is the middle of the text and y its top. The width is measured in the font selected at the
// time, so the caller selects the font first. Text 40 pixels wide around cx 478 starts at 458.
void DrawCentredText(HDC dc, int cx, int y, const char* text, COLORREF colour) {
  SIZE s;
  GetTextExtentPoint32A(dc, text, lstrlenA(text), &s);
  SetTextColor(dc, colour);
  TextOutA(dc, cx - s.cx / 2, y, text, lstrlenA(text));
}

// The page background at the top left, the panel colour elsewhere, titles and captions.
HBITMAP BuildBackground(HINSTANCE instance) {
  // The bitmap is made compatible with the screen, not with a new memory DC: such a DC holds a
  // monochrome bitmap at first, and the result would be monochrome as well.
  const WindowDc screen(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen.get(), kWidth, kHeight);
  const MemoryDc memory(screen.get(), bitmap);
  HDC dc = memory.get();
  RECT all = {0, 0, kWidth, kHeight};
  {
    const ScopedBrush panel(CreateSolidBrush(kPanel));
    FillRect(dc, &all, panel.get());
  }
  const ScopedBitmap skin(LoadSkinBitmap(instance, IDB_BACKGROUND, nullptr));
  // If the skin does not load, the page area keeps the panel colour and everything else is still
  // drawn.
  if (skin.get()) {
    const MemoryDc page(screen.get(), skin.get());
    BitBlt(dc, 0, 0, 428, 330, page.get(), 0, 0, SRCCOPY);
  }
  // The two lines close off the page one pixel clear of the picture, which covers columns 0 to 427
  // and rows 0 to 329.
  DrawLine(dc, 0, 331, 429, 331, RGB(120, 121, 118));
  DrawLine(dc, 429, 0, 429, 332, RGB(120, 121, 118));

  // Applies to all text below; without it each string would stand in a box of the DC's background
  // colour.
  SetBkMode(dc, TRANSPARENT);
  LOGFONTA lf = {};
  // A positive height asks for the whole character cell, internal leading included; a negative one
  // would ask for the character height and give larger letters.
  lf.lfHeight = 13;
  lf.lfWeight = FW_BOLD;
  lstrcpynA(lf.lfFaceName, "Arial", LF_FACESIZE);
  const ScopedFont bold(CreateFontIndirectA(&lf));
  {
    // Held in its own block, so that this selection ends before the caption font is selected and
    // before bold goes out of scope.
    const SelectedObject titleFont(dc, bold.get());
    SetTextColor(dc, RGB(176, 96, 18));
    for (const SectionTitle& t : kTitles) TextOutA(dc, t.x, t.y, t.text, lstrlenA(t.text));
  }
  const SelectedObject captionFont(dc, GetStockObject(DEFAULT_GUI_FONT));
  for (const Item& item : kStates) {
    // The slot is 4 pixels wide in the middle of the 18 (7 + 4 + 7). For the sliders at y 382 it
    // runs from 386 to 530, level with the meters beside them.
    if (item.kind == kSlider && (item.style & SLDS_VERTICAL)) {
      // A slot for the thumb to ride in, as the page has between its meters.
      RECT slot = {item.x + 7, item.y + 4, item.x + 11, item.y + item.h - 4};
      const ScopedBrush dark(CreateSolidBrush(RGB(58, 60, 62)));
      FillRect(dc, &slot, dark.get());
      // Light lines along the right and bottom edges make the dark slot look sunken.
      DrawLine(dc, item.x + 11, item.y + 4, item.x + 11, item.y + item.h - 3, RGB(236, 236, 232));
      DrawLine(dc, item.x + 7, item.y + item.h - 4, item.x + 12, item.y + item.h - 4,
               RGB(236, 236, 232));
    }
    if (!item.caption) continue;
    // The flat meters stand in rows only 28 pixels apart. Their captions start at 302 + 12 + 1 =
    // 315, which leaves 15 pixels before the next row at 330.
    const int below = item.kind == kMeter && item.h == 12 ? 1 : 3;
    DrawCentredText(dc, item.x + item.w / 2, item.y + item.h + below, item.caption, kSoft);
  }
  // 214 is half the page's width of 428.
  DrawCentredText(dc, 214, 336, "the page as the editor lays it out (mode Triggered)", kInk);
  return bitmap;
}

// Gives a new control its pictures, range, value and text through messages, by kind. It runs from
// Create, before the window is shown, so the looks that need focus or input are left to main.
void SetUp(HWND control, const Item& item, HINSTANCE instance) {
  switch (item.kind) {
    case kButton:
      SendMessageA(control, BTNM_SETIMAGES,
                   reinterpret_cast<WPARAM>(GetRawImage(instance, item.image)),
                   reinterpret_cast<LPARAM>(GetRawImage(instance, item.image2)));
      // The item has no field for focus insets, so the width picks the button out: 61 for a setup
      // button gives {0, 0, 1, 0}, 15 for an arrow gives {-2, 0, 0, 0}. A button that changes to
      // or from these widths changes its insets too.
      if (item.w == 61 || item.w == 15) {
        RECT insets = {item.w == 15 ? -2 : 0, 0, item.w == 61 ? 1 : 0, 0};
        // The rectangle is a local; passing its address works because SendMessageA returns only
        // after the control has handled the message.
        SendMessageA(control, BTNM_SETFOCUSINSETS, reinterpret_cast<WPARAM>(&insets), 0);
      }
      SetWindowTextA(control, item.text);
      break;
    case kSlider:
      SendMessageA(control, SLDM_SETTHUMB,
                   reinterpret_cast<WPARAM>(GetRawImage(instance, item.image)), 0);
      if (item.style & SLDS_VERTICAL) {
        // In a vertical row ticks holds the thumb length, 13, so the tick value is fixed below at
        // 60, a tenth of the -600 to 0 range these rows use.
        SendMessageA(control, SLDM_SETTHUMBLENGTH, item.ticks, 0);
        SendMessageA(control, SLDM_SETGROOVE, 0, 0);
        SendMessageA(control, SLDM_SETTICKS, 60, 0);
      } else {
        // In a horizontal row the one number serves as both tick value and page step, for example
        // 10 on a range of 0 to 100.
        SendMessageA(control, SLDM_SETTICKS, item.ticks, 0);
        SendMessageA(control, SLDM_SETPAGESTEP, item.ticks, 0);
      }
      // The range goes first, so that the value arrives when its limits are already set.
      SendMessageA(control, SLDM_SETRANGE, item.lo, item.hi);
      SendMessageA(control, SLDM_SETVALUE, item.value, 1);
      break;
    case kEdit:
      SendMessageA(control, EDTM_SETIMAGE,
                   reinterpret_cast<WPARAM>(GetRawImage(instance, item.image)), 0);
      SetWindowTextA(control, item.text);
      break;
    case kMeter:
      SendMessageA(control, MTRM_SETIMAGES,
                   reinterpret_cast<WPARAM>(GetRawImage(instance, item.image)),
                   reinterpret_cast<LPARAM>(GetRawImage(instance, item.image2)));
      SendMessageA(control, MTRM_SETRANGE, item.lo, item.hi);
      // Both tables use hi = 0 here. A page meter has no caption and gets 0 as its peak; the
      // captioned one gets 0 - 60 = -60, in tenths of a decibel.
      if (item.look == kPeakHold) {
        // A loud moment (full scale on the page, -6 dB in the state list), then the level
        // falls while the peak line holds.
        SendMessageA(control, MTRM_SETLEVELS, item.caption ? item.hi - 60 : item.hi, kMeterSilence);
        // All twenty updates are sent before main shows the window, so no step of the fall is seen
        // on screen.
        for (int i = 0; i < 20; ++i)
          SendMessageA(control, MTRM_SETLEVELS, item.value, kMeterSilence);
      } else {
        SendMessageA(control, MTRM_SETLEVELS, item.value, kMeterSilence);
      }
      break;
    case kText:
      // Rows with this bit carry a null text: the string is formatted from a pair of peak levels
      // instead, in the font that the control has just been given.
      if (item.style & 0x100) {
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(g_readoutFont), 0);
        char text[64];
        // The page's readout matches its meters' peaks; the state list shows one side silent.
        if (item.caption)
          FormatPeakPair(control, g_readoutFont, text, sizeof text, -60, kMeterSilence);
        else
          FormatPeakPair(control, g_readoutFont, text, sizeof text, 0, 0);
        SetWindowTextA(control, text);
      } else {
        SetWindowTextA(control, item.text);
      }
      break;
    // The bitmap travels as a resource ID, unlike the faces and thumbs above, which are passed as
    // pointers.
    case kImage: SendMessageA(control, IMGM_SETBITMAP, item.image, 0); break;
  }
}

// Makes one child control and sets it up. Returns null when the window could not be created; the
// callers check for that and go on with the others.
HWND Create(HWND parent, const Item& item, int id, HINSTANCE instance) {
  const char* cls = ClassOf(item.kind);
  DWORD style = item.style;
  // Here the style is only a marker in the table. It is cleared once the class is chosen, so that
  // it does not reach the new window as a style bit.
  if (item.kind == kImage && (style & 1)) {
    cls = "kv:StaticNoHitImage";
    style = 0;
  }
  const bool tab = item.kind != kMeter && item.kind != kText && item.kind != kImage;
  // For a child window the menu argument is the control ID. The last argument reaches the control
  // in its creation message, which is how it gets the background, so g_background must be built
  // before this.
  HWND w =
      CreateWindowExA(0, cls, nullptr, WS_CHILD | WS_VISIBLE | (tab ? WS_TABSTOP : 0) | style,
                      item.x, item.y, item.w, item.h, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, g_background);
  if (w) SetUp(w, item, instance);
  return w;
}

LRESULT CALLBACK GalleryProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    // The window class has no background brush, so this copy is the only thing that paints behind
    // the controls. Returning 1 tells Windows that the erasing is done.
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wp);
      const MemoryDc mem(dc, g_background);
      BitBlt(dc, 0, 0, kWidth, kHeight, mem.get(), 0, 0, SRCCOPY);
      return 1;
    }
    // A click on the bare background closes an open inline editor.
    case WM_LBUTTONDOWN: CloseInlineEditor(); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// Runs the message loop for a set time, so that paints and timers are served before main takes its
// next step.
void Pump(DWORD milliseconds) {
  const DWORD end = GetTickCount() + milliseconds;
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // The unsigned difference read as signed stays right when the tick count wraps. With an end of
    // 0x90 and a count of 0xFFFFFFF0, 160 milliseconds are left.
    const LONG left = static_cast<LONG>(end - GetTickCount());
    if (left <= 0) return;
    // Sleeps until a message arrives or the time is up, whichever comes first; the loop then
    // drains the queue and checks the time again.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, left, QS_ALLINPUT);
  }
}

// Writes the window's client area as a 24-bit bitmap file.
bool Capture(HWND window, const char* path) {
  // The pixels are read from the window as it stands on screen, not painted anew, so the caller
  // has to let all painting finish first.
  const WindowDc dc(window);
  const ScopedBitmap shot(CreateCompatibleBitmap(dc.get(), kWidth, kHeight));
  MemoryDc mem(dc.get(), shot.get());
  BitBlt(mem.get(), 0, 0, kWidth, kHeight, dc.get(), 0, 0, SRCCOPY);
  mem.release();  // GetDIBits wants the bitmap free

  // Bitmap rows are padded to a multiple of 4 bytes. 920 pixels take 2760, which needs no padding;
  // 921 would take 2763 and be padded to 2764.
  const int stride = (kWidth * 3 + 3) & ~3;
  BITMAPINFOHEADER h = {};
  h.biSize = sizeof h;
  h.biWidth = kWidth;
  // A positive height means the rows run from bottom to top, the usual order in a bitmap file.
  h.biHeight = kHeight;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biSizeImage = stride * kHeight;
  // Static because of its size: 2760 * 566 = 1562160 bytes is more than the usual 1 MB stack.
  static BYTE bits[((kWidth * 3 + 3) & ~3) * kHeight];
  // The return value is the number of rows copied, so anything but the full height is a failure.
  // The header alone will do as BITMAPINFO, since a 24-bit image has no colour table to fill in.
  if (GetDIBits(mem.get(), shot.get(), 0, kHeight, bits, reinterpret_cast<BITMAPINFO*>(&h),
                DIB_RGB_COLORS) != kHeight)
    return false;

  BITMAPFILEHEADER f = {};
  f.bfType = 0x4D42;
  // The pixels follow the two headers directly, at 14 + 40 = 54, which makes the file 1562214
  // bytes long.
  f.bfOffBits = sizeof f + sizeof h;
  f.bfSize = f.bfOffBits + h.biSizeImage;
  FILE* out = fopen(path, "wb");
  if (!out) return false;
  const bool ok = fwrite(&f, sizeof f, 1, out) == 1 && fwrite(&h, sizeof h, 1, out) == 1 &&
                  fwrite(bits, h.biSizeImage, 1, out) == 1;
  // fclose stands first so that the file is closed even after a failed write. Its result counts
  // too, because buffered data may only reach the disk here.
  return fclose(out) == 0 && ok;
}

}  // namespace

// Builds the shared resources, then the window and its controls, then brings the states about in a
// fixed order and captures the result. Returns 1 when the window or the file cannot be made.
int main(int argc, char** argv) {
  const char* output = "gallery.bmp";
  bool hold = false;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--captions") == 0) {
      // Listing needs only the table, so it is done before any window or picture is created.
      for (const Item& item : kStates) printf("%s: %s\n", ClassOf(item.kind), item.caption);
      return 0;
    }
    // Any other argument is taken as the output path; when several are given, the last one counts.
    if (strcmp(argv[i], "--hold") == 0)
      hold = true;
    else
      output = argv[i];
  }
  HINSTANCE instance = GetModuleHandleA(nullptr);
  SetSkinInstance(instance);
  // The classes must be registered before the first Create call, which refers to them by name.
  RegisterSkinControls();
  g_background = BuildBackground(instance);
  LOGFONTA lf = {};
  lf.lfHeight = 12;
  lf.lfWeight = FW_NORMAL;
  lstrcpynA(lf.lfFaceName, "Arial", LF_FACESIZE);
  g_readoutFont = CreateFontIndirectA(&lf);

  WNDCLASSA wc = {};
  wc.lpfnWndProc = GalleryProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = "kv:Gallery";
  RegisterClassA(&wc);
  RECT frame = {0, 0, kWidth, kHeight};
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // Grows the rectangle by the caption and borders, so that the client area comes out at exactly
  // 920 by 566. The style has no sizing border or maximize box, so the user cannot change that.
  AdjustWindowRect(&frame, style, FALSE);
  HWND window = CreateWindowExA(0, "kv:Gallery", "kv:Wahwah skin gallery", style, 0, 0,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, instance, nullptr);
  if (!window) {
    fprintf(stderr, "wahwah-gallery: cannot create the window\n");
    return 1;
  }

  // Runs parallel to kStates: the passes below use one index for both. An entry stays null where
  // the control could not be created, and each pass tests for that.
  HWND states[sizeof kStates / sizeof kStates[0]] = {};
  // Page controls count up from 10000 and state controls from 20000, so the two sets of IDs do not
  // meet.
  int id = 10000;
  for (const Item& item : kPage) {
    HWND c = Create(window, item, id++, instance);
    if (c && item.look == kDisabled) EnableWindow(c, FALSE);
  }
  for (size_t i = 0; i < sizeof kStates / sizeof kStates[0]; ++i) {
    const Item& item = kStates[i];
    states[i] = Create(window, item, 20000 + static_cast<int>(i), instance);
    if (!states[i]) continue;
    // A lit and disabled button passes both tests: it is checked here and then disabled below.
    if (item.look == kLit || item.look == kLitDisabled)
      SendMessageA(states[i], BTNM_SETCHECK, 1, 1);
    if (item.look == kDisabled || item.look == kLitDisabled) EnableWindow(states[i], FALSE);
  }
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  // Lets the window and its controls paint for the first time before focus and input are sent to
  // them.
  Pump(200);

  // Focus, then presses, then the inline editor: each takes the focus from the one before.
  for (size_t i = 0; i < sizeof kStates / sizeof kStates[0]; ++i) {
    if (kStates[i].look != kFocused || !states[i]) continue;
    // The old procedure is stored first and the new one set after it. Each SetFocus below makes
    // the previous control lose the focus, and by then KeepFocusLook is in place to swallow that
    // message.
    SetPropA(states[i], kOldProc,
             reinterpret_cast<HANDLE>(GetWindowLongPtrA(states[i], GWLP_WNDPROC)));
    SetWindowLongPtrA(states[i], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(KeepFocusLook));
    SetFocus(states[i]);
  }
  // The press is sent without a release, so the buttons stay down for the capture. The point 4,4
  // lies inside even the narrowest button, 15 pixels wide.
  for (size_t i = 0; i < sizeof kStates / sizeof kStates[0]; ++i)
    if (kStates[i].look == kPressed && states[i])
      SendMessageA(states[i], WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  ReleaseCapture();
  SetSkinControlTracking(0);
  // The space key opens the inline editor. This comes last, as a later change of focus could close
  // it again.
  for (size_t i = 0; i < sizeof kStates / sizeof kStates[0]; ++i)
    if (kStates[i].look == kEditing && states[i]) SendMessageA(states[i], WM_KEYDOWN, VK_SPACE, 0);
  // Time for the changed controls and the inline editor to paint, since Capture copies what is on
  // screen.
  Pump(400);

  if (!Capture(window, output)) {
    fprintf(stderr, "wahwah-gallery: cannot write %s\n", output);
    return 1;
  }
  printf("wahwah-gallery: wrote %s\n", output);
  if (hold) {
    MSG msg;
    // GetMessageA returns 0 once the window is destroyed and -1 on an error; the comparison ends
    // the loop in both cases.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // ExitProcess does not go through the C runtime's normal exit, so buffered output is written out
  // by hand first.
  fflush(stdout);
  // Unmapping a window costs Wine seconds without a window manager: the process ends instead.
  ExitProcess(0);
}
