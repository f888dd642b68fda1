// Where the editor page's controls sit: one row per control in creation order, with
// its top-left corner and size in page pixels (the clip lights are the template's
// statics, moved there). The page's table (PageTables.cpp), the skin gallery and the
// skin generator (tools/skin/make_skin.py, which reads the rows of this file) all take
// the positions from here.
#pragma once
#include "resources/ResourceIds.h"

// clang-format off
#define KV_PAGE_LAYOUT(CELL)                         \
  CELL(IDC_BYPASS,            16,  16,  50,  21)     \
  CELL(IDC_UNDO,              69,  16,  76,  21)     \
  CELL(IDC_SETUP,            148,  16,  61,  21)     \
  CELL(IDC_SETUP_MENU,       209,  16,  15,  21)     \
  CELL(IDC_RESET,            227,  16,  76,  21)     \
  CELL(IDC_PRESETS,          306,  16,  76,  21)     \
  CELL(IDC_HELP_BUTTON,      385,  16,  24,  21)     \
  CELL(IDC_MODE,              69,  44,  76,  21)     \
  CELL(IDC_SWEEP_METER,      148,  44, 154,  12)     \
  CELL(IDC_WAH_FIELD,         70,  73,  40,  21)     \
  CELL(IDC_WAH_SLIDER,       145,  76, 160,  20)     \
  CELL(IDC_TEMPO_FIELD,       70,  96,  40,  21)     \
  CELL(IDC_TEMPO_SLIDER,     145,  99, 160,  20)     \
  CELL(IDC_ATTACK_FIELD,      70, 119,  40,  21)     \
  CELL(IDC_ATTACK_SLIDER,    145, 122, 160,  20)     \
  CELL(IDC_RELEASE_FIELD,     70, 142,  40,  21)     \
  CELL(IDC_RELEASE_SLIDER,   145, 145, 160,  20)     \
  CELL(IDC_HIGHFREQ_FIELD,    70, 183,  40,  21)     \
  CELL(IDC_HIGHFREQ_SLIDER,  145, 186,  78,  20)     \
  CELL(IDC_HIGHQ_FIELD,      225, 183,  40,  21)     \
  CELL(IDC_HIGHGAIN_FIELD,   267, 183,  40,  21)     \
  CELL(IDC_LOWFREQ_FIELD,     70, 206,  40,  21)     \
  CELL(IDC_LOWFREQ_SLIDER,   145, 209,  78,  20)     \
  CELL(IDC_LOWQ_FIELD,       225, 206,  40,  21)     \
  CELL(IDC_LOWGAIN_FIELD,    267, 206,  40,  21)     \
  CELL(IDC_MIX_FIELD,         70, 237,  40,  21)     \
  CELL(IDC_MIX_SLIDER,       145, 240, 160,  20)     \
  CELL(IDC_OUTPUT_FIELD,      70, 260,  40,  21)     \
  CELL(IDC_OUTPUT_SLIDER,    145, 263, 160,  20)     \
  CELL(IDC_THRESHOLD_FIELD,  344,  58,  40,  21)     \
  CELL(IDC_THRESHOLD_SLIDER, 355,  86,  18, 152)     \
  CELL(IDC_CLIP_LIGHT_1,     343, 262,  12,   9)     \
  CELL(IDC_CLIP_LIGHT_2,     373, 262,  12,   9)     \
  CELL(IDC_INPUT_METER_LEFT, 343,  89,  12, 144)     \
  CELL(IDC_INPUT_METER_RIGHT,373,  89,  12, 144)     \
  CELL(IDC_PEAK_READOUT,     334, 250,  60,  11)
// clang-format on

struct PageCell {
  int id;
  short x, y, width, height;
};

#define KV_PAGE_CELL_ROW(id, x, y, width, height) PageCell{id, x, y, width, height},
constexpr PageCell kPageCells[] = {KV_PAGE_LAYOUT(KV_PAGE_CELL_ROW)};
#undef KV_PAGE_CELL_ROW
constexpr int kPageCellCount = sizeof(kPageCells) / sizeof(kPageCells[0]);

// The cell of a control; a cell of id 0 for a control the page does not lay out.
constexpr PageCell PageCellOf(int id) {
  for (const PageCell& cell : kPageCells)
    if (cell.id == id) return cell;
  return PageCell{0, 0, 0, 0, 0};
}
