// The editor page's two tables: the controls it creates (one row each, in creation
// order, with their set-up) and the binding of the parameters to number fields and
// sliders. Both drive the code; nothing else lists controls or parameters.
#pragma once
#include <windows.h>
#include <stddef.h>
#include "IQvPlugInProp.h"

enum ControlKind {
  kKindButton,
  kKindSlider,
  kKindEdit,
  kKindMeter,
  kKindText,
  kKindTemplateStatic,  // a clip light of the dialog template: moved, not created
};

// How a button's caption (and lit state) come about at creation.
enum CaptionKind {
  kCaptionFixed,   // text as given
  kCaptionBypass,  // text as given, lit state from GetBypass
  kCaptionSetup,   // SetupCaption of GetSetup
  kCaptionMode,    // the mode name
};

struct ControlRow {
  int id;
  ControlKind kind;
  short x, y, width, height;
  DWORD extraStyle;  // the class's own style bits
  bool tabStop;
  int image1, image2;  // button faces normal/pressed; meter unlit/lit; field face; slider thumb
  // slider
  int ticks, pageStep, accel, thumbLength, groove;  // thumbLength/groove -1: left as is
  // button
  RECT insets;
  bool hasInsets;
  CaptionKind caption;
  const char* text;  // button caption, readout text
  // meter
  int rangeMin, rangeMax;
};

enum { kPageControlCount = 36 };
extern const ControlRow kControlRows[kPageControlCount];
extern const size_t kControlRowCount;
// The row of a control, or -1.
int ControlRowIndex(int id);

// A parameter shown in a number field (every one but Mode). Rows in the order the page
// redisplays them.
struct ParamBinding {
  int param;     // index into the parameter table
  int field;     // the number field
  int slider;    // its slider, or 0
  int decimals;  // implied decimal places of the engineering value
  // The control ID a refresh of this parameter is keyed on.
  int Key() const { return slider ? slider : field; }
};

extern const ParamBinding kBindings[];
extern const size_t kBindingCount;

// The binding whose field, slider or key is id; null for any other control.
const ParamBinding* FindBindingByField(int id);
const ParamBinding* FindBindingBySlider(int id);
const ParamBinding* FindBindingByKey(int id);

// Sliders in the order InitSliderRanges sets their ranges.
extern const int kSliderRangeOrder[];
extern const size_t kSliderRangeOrderCount;

// Controls that follow the mode: enabled only while the mode is the one given.
struct ModeControl {
  int id;
  int mode;
};
extern const ModeControl kModeControls[];
extern const size_t kModeControlCount;

// "Manual", "Auto Wah", "Triggered"; "" for any other value.
const char* ModeName(int mode);
// The setup button's caption: "Setup B" for setup 1, "Setup A" for any other value.
const char* SetupCaption(int setup);

// The text of a value with the given decimals: "%d" for none; the tenths format
// ("-1.1", "7.4", "-Inf." at or below -9999) for one.
void FormatParamValue(int value, int decimals, char* text, size_t size);
