/*
 * Builds at compile time the row for each control on the page, then binds parameters to the number
 * fields and sliders that show them. Small constexpr helpers fill a row by kind and take its
 * rectangle from PageLayout.h. The lookups lead from a control id to its binding, and from there
 * to the parameter index and decimals that the value paths in PageValues.cpp work with. Row order
 * matters: it is the order of creation in one table and of redisplay in the other.
 */
#include "editor/PageTables.h"

#include <stdio.h>
#include <stdlib.h>

#include "ResourceIds.h"
#include "controls/Edit.h"
#include "controls/Meter.h"
#include "controls/PushButton.h"
#include "controls/Slider.h"
#include "editor/PageLayout.h"
#include "engine/ParamTable.h"

namespace {

// clang-format off
// A row at the control's place on the page (PageLayout.h).
constexpr ControlRow Placed(int id, ControlKind kind, DWORD style, bool tabStop, int image1, int image2) {
  // An id the layout lacks comes back as a cell of id 0 with no size; EveryRowPlaced below turns
  // that into a build error.
  const PageCell cell = PageCellOf(id);
  // The values are positional and follow the member order of ControlRow, so a member added or
  // moved there needs the same change here. The helpers below overwrite just what their kind uses.
  return ControlRow{id, kind, cell.x, cell.y, cell.width, cell.height, style, tabStop, image1, image2,
                    0, 0, 0, -1, -1, RECT{}, false, kCaptionFixed, nullptr, 0, 0};
}
constexpr ControlRow Button(int id, DWORD style, int normal, int pressed, CaptionKind caption, const char* text) {
  ControlRow row = Placed(id, kKindButton, style, true, normal, pressed);
  row.caption = caption;
  row.text = text;
  return row;
}
// Takes a finished row by value and returns the changed copy, so it can wrap Button inside the
// table. The flag tells insets that were given from the zero RECT every row starts with.
constexpr ControlRow WithInsets(ControlRow row, LONG l, LONG t, LONG r, LONG b) {
  row.insets = RECT{l, t, r, b};
  row.hasInsets = true;
  return row;
}
// One number serves as both tick spacing and page step. The thumb bitmap travels in image1.
constexpr ControlRow Slider(int id, DWORD style, int ticks, int accel, int thumb, int thumbLength = -1,
                            int groove = -1) {
  ControlRow row = Placed(id, kKindSlider, style, true, thumb, 0);
  row.ticks = row.pageStep = ticks;
  row.accel = accel;
  row.thumbLength = thumbLength;
  row.groove = groove;
  return row;
}
constexpr ControlRow Edit(int id, DWORD style) { return Placed(id, kKindEdit, style, true, IDR_EDIT_FACE, 0); }
// The range is in the units OnTick sends. For the input meters these are tenths of a dB: a level
// of 0.5 arrives as -60, inside -600 to 0.
constexpr ControlRow Meter(int id, DWORD style, bool tabStop, int unlit, int lit, int minimum, int maximum) {
  ControlRow row = Placed(id, kKindMeter, style, tabStop, unlit, lit);
  row.rangeMin = minimum;
  row.rangeMax = maximum;
  return row;
}
constexpr ControlRow Text(int id, DWORD style, const char* text) {
  ControlRow row = Placed(id, kKindText, style, false, 0, 0);
  row.text = text;
  return row;
}
// No images are named here because UpdateClipLight swaps the bitmaps at run time.
constexpr ControlRow ClipLight(int id) { return Placed(id, kKindTemplateStatic, 0, false, 0, 0); }

// Number field styles: bit 0x1 linear drag steps, 0x2 right-aligned text.
const DWORD kFieldLinearRight = 0x87;
// Differs from the style above in bit 0x1 alone. The fields that use it are the ones whose sliders
// have accel 1, so keep the two settings in step when adding a pair.
const DWORD kFieldSquaredRight = 0x86;

// clang-format on
}  // namespace

// clang-format off
constexpr ControlRow kControlRows[kPageControlCount] = {
    Button(IDC_BYPASS, 0, IDR_BYPASS_FACE, IDR_BYPASS_FACE_PRESSED, kCaptionBypass, "Bypass"),
    Button(IDC_UNDO, 0, IDR_BUTTON_FACE, IDR_BUTTON_FACE_PRESSED, kCaptionFixed, "Undo"),
    WithInsets(Button(IDC_SETUP, 0, IDR_SETUP_FACE, IDR_SETUP_FACE_PRESSED, kCaptionSetup, nullptr),
               0, 0, 1, 0),
    WithInsets(Button(IDC_SETUP_MENU, BTNS_DROPDOWN, IDR_ARROW_FACE, IDR_ARROW_FACE_PRESSED,
                      kCaptionFixed, ""),
               -2, 0, 0, 0),
    Button(IDC_RESET, 0, IDR_BUTTON_FACE, IDR_BUTTON_FACE_PRESSED, kCaptionFixed, "Reset"),
    Button(IDC_PRESETS, BTNS_DROPDOWN, IDR_BUTTON_FACE, IDR_BUTTON_FACE_PRESSED, kCaptionFixed, "Presets"),
    Button(IDC_HELP_BUTTON, 0, IDR_HELP_FACE, IDR_HELP_FACE_PRESSED, kCaptionFixed, "?"),
    Button(IDC_MODE, BTNS_CYCLE, IDR_BUTTON_FACE, IDR_BUTTON_FACE_PRESSED, kCaptionMode, nullptr),
    Meter(IDC_SWEEP_METER, 0x60, false, IDR_SWEEP_METER_UNLIT, IDR_SWEEP_METER_LIT, 0, 1000),
    Edit(IDC_WAH_FIELD, kFieldLinearRight),
    Slider(IDC_WAH_SLIDER, 0, 10, 0, IDR_SLIDER_THUMB),
    Edit(IDC_TEMPO_FIELD, kFieldLinearRight),
    Slider(IDC_TEMPO_SLIDER, 0, 20, 0, IDR_SLIDER_THUMB),
    Edit(IDC_ATTACK_FIELD, kFieldSquaredRight),
    Slider(IDC_ATTACK_SLIDER, 0, 50, 1, IDR_SLIDER_THUMB),
    Edit(IDC_RELEASE_FIELD, kFieldSquaredRight),
    Slider(IDC_RELEASE_SLIDER, 0, 100, 1, IDR_SLIDER_THUMB),
    Edit(IDC_HIGHFREQ_FIELD, kFieldSquaredRight),
    Slider(IDC_HIGHFREQ_SLIDER, 0, 500, 1, IDR_SLIDER_THUMB),
    Edit(IDC_HIGHQ_FIELD, kFieldLinearRight),
    Edit(IDC_HIGHGAIN_FIELD, kFieldLinearRight),
    Edit(IDC_LOWFREQ_FIELD, kFieldSquaredRight),
    Slider(IDC_LOWFREQ_SLIDER, 0, 500, 1, IDR_SLIDER_THUMB),
    Edit(IDC_LOWQ_FIELD, kFieldLinearRight),
    Edit(IDC_LOWGAIN_FIELD, kFieldLinearRight),
    Edit(IDC_MIX_FIELD, kFieldLinearRight),
    Slider(IDC_MIX_SLIDER, 0, 10, 0, IDR_SLIDER_THUMB),
    Edit(IDC_OUTPUT_FIELD, kFieldLinearRight),
    Slider(IDC_OUTPUT_SLIDER, 0, 30, 0, IDR_SLIDER_THUMB),
    Edit(IDC_THRESHOLD_FIELD, kFieldLinearRight),
    Slider(IDC_THRESHOLD_SLIDER, SLDS_VERTICAL, 60, 0, IDR_THRESHOLD_THUMB, 13, 0),
    ClipLight(IDC_CLIP_LIGHT_1),
    ClipLight(IDC_CLIP_LIGHT_2),
    Meter(IDC_INPUT_METER_LEFT, MTRS_VERTICAL | MTRS_BALLISTICS, true, IDR_INPUT_METER_UNLIT,
          IDR_INPUT_METER_LIT, -600, 0),
    Meter(IDC_INPUT_METER_RIGHT, MTRS_VERTICAL | MTRS_BALLISTICS, true, IDR_INPUT_METER_UNLIT,
          IDR_INPUT_METER_LIT, -600, 0),
    Text(IDC_PEAK_READOUT, 0x101, "-Inf  -Inf"),
};
const size_t kControlRowCount = sizeof(kControlRows) / sizeof(kControlRows[0]);
static_assert(sizeof(kControlRows) / sizeof(kControlRows[0]) == kPageControlCount, "one row per control");
static_assert(kPageCellCount == kPageControlCount, "one place per control");

namespace {
// Looks each row's id up and compares it with the id that comes back. The check runs in the
// compiler, so the table and PageCellOf must both stay constexpr.
constexpr bool EveryRowPlaced() {
  for (const ControlRow& row : kControlRows)
    if (PageCellOf(row.id).id != row.id) return false;
  return true;
}
static_assert(EveryRowPlaced(), "every control has its place in PageLayout.h");
}  // namespace

int ControlRowIndex(int id) {
  for (size_t i = 0; i < kControlRowCount; ++i)
    if (kControlRows[i].id == id) return static_cast<int>(i);
  return -1;
}

// A value with one decimal is held in tenths, so 74 is shown as 7.4. Where the slider is 0, the
// field is the key for a refresh. Mode has no row; RefreshControls handles it apart.
const ParamBinding kBindings[] = {
    {kParamWah, IDC_WAH_FIELD, IDC_WAH_SLIDER, 0},
    {kParamLowFreq, IDC_LOWFREQ_FIELD, IDC_LOWFREQ_SLIDER, 0},
    {kParamLowQ, IDC_LOWQ_FIELD, 0, 1},
    {kParamLowGain, IDC_LOWGAIN_FIELD, 0, 1},
    {kParamHighFreq, IDC_HIGHFREQ_FIELD, IDC_HIGHFREQ_SLIDER, 0},
    {kParamHighQ, IDC_HIGHQ_FIELD, 0, 1},
    {kParamHighGain, IDC_HIGHGAIN_FIELD, 0, 1},
    {kParamTempo, IDC_TEMPO_FIELD, IDC_TEMPO_SLIDER, 0},
    {kParamAttack, IDC_ATTACK_FIELD, IDC_ATTACK_SLIDER, 0},
    {kParamRelease, IDC_RELEASE_FIELD, IDC_RELEASE_SLIDER, 0},
    {kParamMix, IDC_MIX_FIELD, IDC_MIX_SLIDER, 0},
    {kParamOutput, IDC_OUTPUT_FIELD, IDC_OUTPUT_SLIDER, 1},
    {kParamThreshold, IDC_THRESHOLD_FIELD, IDC_THRESHOLD_SLIDER, 1},
};
const size_t kBindingCount = sizeof(kBindings) / sizeof(kBindings[0]);

const ParamBinding* FindBindingByField(int id) {
  for (const ParamBinding& b : kBindings)
    if (b.field == id) return &b;
  return nullptr;
}
const ParamBinding* FindBindingBySlider(int id) {
  // Without this test, 0 would match the first row that has no slider, kParamLowQ.
  if (id == 0) return nullptr;
  for (const ParamBinding& b : kBindings)
    if (b.slider == id) return &b;
  return nullptr;
}
// The field of a parameter that also has a slider is not its key: IDC_WAH_SLIDER finds the wah
// row, IDC_WAH_FIELD finds nothing.
const ParamBinding* FindBindingByKey(int id) {
  for (const ParamBinding& b : kBindings)
    if (b.Key() == id) return &b;
  return nullptr;
}

// Each slider in kBindings must be listed here too, or InitSliderRanges gives it no range.
const int kSliderRangeOrder[] = {IDC_WAH_SLIDER,     IDC_TEMPO_SLIDER,    IDC_THRESHOLD_SLIDER,
                                 IDC_ATTACK_SLIDER,  IDC_RELEASE_SLIDER,  IDC_OUTPUT_SLIDER,
                                 IDC_HIGHFREQ_SLIDER, IDC_LOWFREQ_SLIDER, IDC_MIX_SLIDER};
const size_t kSliderRangeOrderCount = sizeof(kSliderRangeOrder) / sizeof(kSliderRangeOrder[0]);

// Keep one row per control: EnableByMode applies the rows in turn, so a second row with another
// mode would override the first. No row names kModeManual, so that mode disables all of these.
const ModeControl kModeControls[] = {
    {IDC_TEMPO_FIELD, kModeAutoWah},       {IDC_TEMPO_SLIDER, kModeAutoWah},
    {IDC_ATTACK_FIELD, kModeTriggered},    {IDC_ATTACK_SLIDER, kModeTriggered},
    {IDC_RELEASE_FIELD, kModeTriggered},   {IDC_RELEASE_SLIDER, kModeTriggered},
    {IDC_THRESHOLD_FIELD, kModeTriggered}, {IDC_THRESHOLD_SLIDER, kModeTriggered},
    {IDC_INPUT_METER_LEFT, kModeTriggered}, {IDC_INPUT_METER_RIGHT, kModeTriggered},
};
// clang-format on
const size_t kModeControlCount = sizeof(kModeControls) / sizeof(kModeControls[0]);

// The range test comes before the index because RefreshControls starts from mode -1 and passes on
// whatever GetMode leaves there.
const char* ModeName(int mode) { return mode >= 0 && mode < kModeCount ? kModeNames[mode] : ""; }

const char* SetupCaption(int setup) { return setup == 1 ? "Setup B" : "Setup A"; }

// Any nonzero decimals gives the tenths format; there is no format for two or more places. Text
// too long for size is cut and still terminated.
void FormatParamValue(int value, int decimals, char* text, size_t size) {
  if (!text || size == 0) return;
  if (decimals == 0) {
    snprintf(text, size, "%d", value);
  } else if (value <= -9999) {
    snprintf(text, size, "-Inf.");
  } else {
    // Magnitude in unsigned arithmetic, so even INT_MIN has one.
    const unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // The sign is printed apart from the digits because the whole part can be zero: -5 has
    // magnitude 5 and gives "-0.5", where -5 / 10 alone would lose the minus.
    snprintf(text, size, "%s%u.%u", value < 0 ? "-" : "", magnitude / 10, magnitude % 10);
  }
}
