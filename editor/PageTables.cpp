#include "editor/PageTables.h"

#include <stdio.h>
#include <stdlib.h>

#include "ResourceIds.h"
#include "controls/Edit.h"
#include "controls/Meter.h"
#include "controls/PushButton.h"
#include "controls/Slider.h"
#include "engine/ParamTable.h"

namespace {

// clang-format off
constexpr ControlRow Button(int id, short x, short y, short w, short h, DWORD style, int normal,
                            int pressed, CaptionKind caption, const char* text) {
  return ControlRow{id, kKindButton, x, y, w, h, style, true, normal, pressed,
                    0, 0, 0, -1, -1, RECT{}, false, caption, text, 0, 0};
}
constexpr ControlRow WithInsets(ControlRow row, LONG l, LONG t, LONG r, LONG b) {
  row.insets = RECT{l, t, r, b};
  row.hasInsets = true;
  return row;
}
constexpr ControlRow Slider(int id, short x, short y, short w, short h, DWORD style, int ticks,
                            int accel, int thumb, int thumbLength = -1, int groove = -1) {
  return ControlRow{id, kKindSlider, x, y, w, h, style, true, thumb, 0,
                    ticks, ticks, accel, thumbLength, groove, RECT{}, false, kCaptionFixed, nullptr, 0, 0};
}
constexpr ControlRow Edit(int id, short x, short y, DWORD style) {
  return ControlRow{id, kKindEdit, x, y, 40, 21, style, true, IDR_EDIT_FACE, 0,
                    0, 0, 0, -1, -1, RECT{}, false, kCaptionFixed, nullptr, 0, 0};
}
constexpr ControlRow Meter(int id, short x, short y, short w, short h, DWORD style, bool tabStop,
                           int unlit, int lit, int minimum, int maximum) {
  return ControlRow{id, kKindMeter, x, y, w, h, style, tabStop, unlit, lit,
                    0, 0, 0, -1, -1, RECT{}, false, kCaptionFixed, nullptr, minimum, maximum};
}
constexpr ControlRow Text(int id, short x, short y, short w, short h, DWORD style, const char* text) {
  return ControlRow{id, kKindText, x, y, w, h, style, false, 0, 0,
                    0, 0, 0, -1, -1, RECT{}, false, kCaptionFixed, text, 0, 0};
}
constexpr ControlRow ClipLight(int id, short x, short y) {
  return ControlRow{id, kKindTemplateStatic, x, y, 12, 9, 0, false, 0, 0,
                    0, 0, 0, -1, -1, RECT{}, false, kCaptionFixed, nullptr, 0, 0};
}

// Number field styles: bit 0x1 linear drag steps, 0x2 right-aligned text.
const DWORD kFieldLinearRight = 0x87;
const DWORD kFieldSquaredRight = 0x86;

// clang-format on
}  // namespace

// clang-format off
const ControlRow kControlRows[kPageControlCount] = {
    Button(IDC_BYPASS, 16, 16, 50, 21, 0, IDR_BYPASS_FACE, IDR_BYPASS_FACE_PRESSED, kCaptionBypass, "Bypass"),
    Button(IDC_UNDO, 69, 16, 76, 21, 0, IDR_BUTTON_FACE, IDR_BUTTON_FACE_PRESSED, kCaptionFixed, "Undo"),
    WithInsets(Button(IDC_SETUP, 148, 16, 61, 21, 0, IDR_SETUP_FACE, IDR_SETUP_FACE_PRESSED, kCaptionSetup, nullptr),
               0, 0, 1, 0),
    WithInsets(Button(IDC_SETUP_MENU, 209, 16, 15, 21, BTNS_DROPDOWN, IDR_ARROW_FACE, IDR_ARROW_FACE_PRESSED,
                      kCaptionFixed, ""),
               -2, 0, 0, 0),
    Button(IDC_RESET, 227, 16, 76, 21, 0, IDR_BUTTON_FACE, IDR_BUTTON_FACE_PRESSED, kCaptionFixed, "Reset"),
    Button(IDC_PRESETS, 306, 16, 76, 21, BTNS_DROPDOWN, IDR_BUTTON_FACE, IDR_BUTTON_FACE_PRESSED, kCaptionFixed, "Presets"),
    Button(IDC_HELP_BUTTON, 385, 16, 24, 21, 0, IDR_HELP_FACE, IDR_HELP_FACE_PRESSED, kCaptionFixed, "?"),
    Button(IDC_MODE, 69, 44, 76, 21, BTNS_CYCLE, IDR_BUTTON_FACE, IDR_BUTTON_FACE_PRESSED, kCaptionMode, nullptr),
    Meter(IDC_SWEEP_METER, 148, 44, 154, 12, 0x60, false, IDR_SWEEP_METER_UNLIT, IDR_SWEEP_METER_LIT, 0, 1000),
    Edit(IDC_WAH_FIELD, 70, 73, kFieldLinearRight),
    Slider(IDC_WAH_SLIDER, 145, 76, 160, 20, 0, 10, 0, IDR_SLIDER_THUMB),
    Edit(IDC_TEMPO_FIELD, 70, 96, kFieldLinearRight),
    Slider(IDC_TEMPO_SLIDER, 145, 99, 160, 20, 0, 20, 0, IDR_SLIDER_THUMB),
    Edit(IDC_ATTACK_FIELD, 70, 119, kFieldSquaredRight),
    Slider(IDC_ATTACK_SLIDER, 145, 122, 160, 20, 0, 50, 1, IDR_SLIDER_THUMB),
    Edit(IDC_RELEASE_FIELD, 70, 142, kFieldSquaredRight),
    Slider(IDC_RELEASE_SLIDER, 145, 145, 160, 20, 0, 100, 1, IDR_SLIDER_THUMB),
    Edit(IDC_HIGHFREQ_FIELD, 70, 183, kFieldSquaredRight),
    Slider(IDC_HIGHFREQ_SLIDER, 145, 186, 78, 20, 0, 500, 1, IDR_SLIDER_THUMB),
    Edit(IDC_HIGHQ_FIELD, 225, 183, kFieldLinearRight),
    Edit(IDC_HIGHGAIN_FIELD, 267, 183, kFieldLinearRight),
    Edit(IDC_LOWFREQ_FIELD, 70, 206, kFieldSquaredRight),
    Slider(IDC_LOWFREQ_SLIDER, 145, 209, 78, 20, 0, 500, 1, IDR_SLIDER_THUMB),
    Edit(IDC_LOWQ_FIELD, 225, 206, kFieldLinearRight),
    Edit(IDC_LOWGAIN_FIELD, 267, 206, kFieldLinearRight),
    Edit(IDC_MIX_FIELD, 70, 237, kFieldLinearRight),
    Slider(IDC_MIX_SLIDER, 145, 240, 160, 20, 0, 10, 0, IDR_SLIDER_THUMB),
    Edit(IDC_OUTPUT_FIELD, 70, 260, kFieldLinearRight),
    Slider(IDC_OUTPUT_SLIDER, 145, 263, 160, 20, 0, 30, 0, IDR_SLIDER_THUMB),
    Edit(IDC_THRESHOLD_FIELD, 344, 58, kFieldLinearRight),
    Slider(IDC_THRESHOLD_SLIDER, 355, 86, 18, 152, SLDS_VERTICAL, 60, 0, IDR_THRESHOLD_THUMB, 13, 0),
    ClipLight(IDC_CLIP_LIGHT_1, 343, 262),
    ClipLight(IDC_CLIP_LIGHT_2, 373, 262),
    Meter(IDC_INPUT_METER_LEFT, 343, 89, 12, 144, MTRS_VERTICAL | MTRS_BALLISTICS, true, IDR_INPUT_METER_UNLIT,
          IDR_INPUT_METER_LIT, -600, 0),
    Meter(IDC_INPUT_METER_RIGHT, 373, 89, 12, 144, MTRS_VERTICAL | MTRS_BALLISTICS, true, IDR_INPUT_METER_UNLIT,
          IDR_INPUT_METER_LIT, -600, 0),
    Text(IDC_PEAK_READOUT, 338, 250, 52, 11, 0x101, "-Inf  -Inf"),
};
const size_t kControlRowCount = sizeof(kControlRows) / sizeof(kControlRows[0]);
static_assert(sizeof(kControlRows) / sizeof(kControlRows[0]) == kPageControlCount, "one row per control");

int ControlRowIndex(int id) {
  for (size_t i = 0; i < kControlRowCount; ++i)
    if (kControlRows[i].id == id) return static_cast<int>(i);
  return -1;
}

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
  if (id == 0) return nullptr;
  for (const ParamBinding& b : kBindings)
    if (b.slider == id) return &b;
  return nullptr;
}
const ParamBinding* FindBindingByKey(int id) {
  for (const ParamBinding& b : kBindings)
    if (b.Key() == id) return &b;
  return nullptr;
}

const int kSliderRangeOrder[] = {IDC_WAH_SLIDER,     IDC_TEMPO_SLIDER,    IDC_THRESHOLD_SLIDER,
                                 IDC_ATTACK_SLIDER,  IDC_RELEASE_SLIDER,  IDC_OUTPUT_SLIDER,
                                 IDC_HIGHFREQ_SLIDER, IDC_LOWFREQ_SLIDER, IDC_MIX_SLIDER};
const size_t kSliderRangeOrderCount = sizeof(kSliderRangeOrder) / sizeof(kSliderRangeOrder[0]);

const ModeControl kModeControls[] = {
    {IDC_TEMPO_FIELD, kModeAutoWah},       {IDC_TEMPO_SLIDER, kModeAutoWah},
    {IDC_ATTACK_FIELD, kModeTriggered},    {IDC_ATTACK_SLIDER, kModeTriggered},
    {IDC_RELEASE_FIELD, kModeTriggered},   {IDC_RELEASE_SLIDER, kModeTriggered},
    {IDC_THRESHOLD_FIELD, kModeTriggered}, {IDC_THRESHOLD_SLIDER, kModeTriggered},
    {IDC_INPUT_METER_LEFT, kModeTriggered}, {IDC_INPUT_METER_RIGHT, kModeTriggered},
};
// clang-format on
const size_t kModeControlCount = sizeof(kModeControls) / sizeof(kModeControls[0]);

const char* ModeName(int mode) { return mode >= 0 && mode < kModeCount ? kModeNames[mode] : ""; }

const char* SetupCaption(int setup) { return setup == 1 ? "Setup B" : "Setup A"; }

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
    snprintf(text, size, "%s%u.%u", value < 0 ? "-" : "", magnitude / 10, magnitude % 10);
  }
}
