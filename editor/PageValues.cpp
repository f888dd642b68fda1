// Redisplay and the value paths from the controls to the engine.
#include <limits.h>
#include <string.h>

#include "ResourceIds.h"
#include "controls/Edit.h"
#include "controls/ParseFixedPoint.h"
#include "controls/Slider.h"
#include "editor/PageTables.h"
#include "editor/QvPlugInPropPage.h"
#include "engine/ParamTable.h"
#include "presets/PresetData.h"
#include "presets/PresetRecord.h"

namespace {

// The index is not checked, so param must lie within the accessor table. A getter that writes
// nothing yields 0.
int GetParam(IQvPlugInProp* engine, int param) {
  int value = 0;
  (engine->*kParamAccessors[param].get)(&value);
  return value;
}

// The value goes to the setter as it is; callers refresh afterwards, so the page shows what the
// engine kept, not what was asked for.
void SetParam(IQvPlugInProp* engine, int param, int value) {
  (engine->*kParamAccessors[param].set)(value, TRUE);
}

}  // namespace

void CQvPlugInPropPage::InitSliderRanges() {
  if (!m_hwnd) return;
  for (size_t i = 0; i < kSliderRangeOrderCount; ++i) {
    const ParamBinding* b = FindBindingBySlider(kSliderRangeOrder[i]);
    if (!b) continue;
    const ParamInfo& info = kParams[b->param];
    SendItem(b->slider, SLDM_SETRANGE, static_cast<WPARAM>(info.minValue),
             static_cast<LPARAM>(info.maxValue));
  }
}

// A mode that matches no row, such as the initial -1, disables every listed control.
void CQvPlugInPropPage::EnableByMode() {
  if (!m_hwnd || !m_engine) return;
  int mode = -1;
  m_engine->GetMode(&mode);
  for (size_t i = 0; i < kModeControlCount; ++i) {
    HWND control = Item(kModeControls[i].id);
    if (!control) continue;
    // Repainting a control costs the display a round trip; one whose state stays
    // looks the same, so only changes are drawn.
    const BOOL enable = mode == kModeControls[i].mode;
    // IsWindowEnabled may return any nonzero value for true, so both sides are reduced to bool
    // before they are compared.
    if ((IsWindowEnabled(control) != FALSE) == (enable != FALSE)) continue;
    EnableWindow(control, enable);
    InvalidateRect(control, nullptr, FALSE);
    UpdateWindow(control);
  }
}

// An id of 0 or IDC_ENGINE_NOTIFY redisplays everything, IDC_MODE the mode button, and a binding's
// key that one parameter. With texts false the number fields are left alone.
void CQvPlugInPropPage::RefreshControls(int id, BOOL texts, BOOL pull) {
  if (!m_engine || !m_hwnd) return;
  if (id != 0) EnableByMode();
  if (pull) m_engine->RefreshFromAutomation();
  // This must follow the test of id above, which treats a notification as nonzero, and precede the
  // loop, which would match no key with it.
  if (id == IDC_ENGINE_NOTIFY) id = 0;
  if (id == 0 || id == IDC_MODE) {
    int mode = -1;
    m_engine->GetMode(&mode);
    SetItemText(IDC_MODE, ModeName(mode));
    // Repeated after the pull, so the controls follow the mode now shown on the button.
    EnableByMode();
  }
  // A hidden page (still being set up) is painted whole when it is shown.
  const LPARAM visible = IsWindowVisible(m_hwnd) ? 1 : 0;
  for (size_t i = 0; i < kBindingCount; ++i) {
    const ParamBinding& b = kBindings[i];
    if (id != 0 && id != b.Key()) continue;
    const int value = GetParam(m_engine, b.param);
    // Only what differs from what is shown is redrawn (see EnableByMode).
    if (b.slider && SendItem(b.slider, SLDM_GETVALUE, 0, 0) != value)
      SendItem(b.slider, SLDM_SETVALUE, static_cast<WPARAM>(value), visible);
    if (texts) {
      char text[32], shown[32] = "";
      FormatParamValue(value, b.decimals, text, sizeof(text));
      GetWindowTextA(Item(b.field), shown, sizeof(shown));
      if (strcmp(text, shown) != 0) SetItemText(b.field, text);
    }
  }
}

void CQvPlugInPropPage::OnSliderChanged(HWND slider, int value) {
  if (!m_engine) return;
  const int id = GetDlgCtrlID(slider);
  // The snapshot is taken before the set, so it holds the old value.
  m_engine->SaveUndo(id);
  const ParamBinding* b = FindBindingBySlider(id);
  if (!b) return;
  SetParam(m_engine, b->param, value);
  RefreshControls(id, TRUE, TRUE);
}

void CQvPlugInPropPage::OnSliderDefault(int id) {
  if (!m_engine) return;
  m_engine->SaveUndo(kUndoSnapshotAlways);
  if (const ParamBinding* b = FindBindingBySlider(id))
    SetParam(m_engine, b->param, kParams[b->param].initialValue);
  RefreshControls(id, TRUE, TRUE);
}

void CQvPlugInPropPage::OnFieldStep(HWND field, int step) {
  if (!m_engine) return;
  const int id = GetDlgCtrlID(field);
  const ParamBinding* b = FindBindingByField(id);
  // A step of 0 still sets and refreshes the value but leaves the undo state alone.
  if (step != 0) m_engine->SaveUndo(id);
  if (!b) return;
  // Wide sum: a far step on a value near the end of int cannot wrap; the setter clamps.
  long long sum = static_cast<long long>(GetParam(m_engine, b->param)) + step;
  if (sum < INT_MIN) sum = INT_MIN;
  if (sum > INT_MAX) sum = INT_MAX;
  SetParam(m_engine, b->param, static_cast<int>(sum));
  // Refreshes by key, not by the field's id, which matches nothing in RefreshControls when the
  // parameter has a slider.
  RefreshControls(b->Key(), TRUE, TRUE);
}

void CQvPlugInPropPage::OnTypedValue(int id, HWND field) {
  const ParamBinding* b = FindBindingByField(id);
  if (!m_engine || !b) return;
  m_engine->SaveUndo(kUndoSnapshotAlways);
  char text[20] = "";
  GetWindowTextA(field ? field : Item(id), text, sizeof(text));
  SetParam(m_engine, b->param, ParseFixedPoint(text, b->decimals));
  // The typed text stays as entered, since texts is FALSE; just the slider is brought into line.
  RefreshControls(b->Key(), FALSE, TRUE);
}

// On failure *out is null; otherwise it receives the allocated buffer. Without an engine the
// preset is made from zeros. The loop covers the whole parameter table, Mode included, not just
// kBindings.
void CQvPlugInPropPage::FillPresetData(char** out) {
  if (!out) return;
  *out = nullptr;
  char* data = PresetDataAlloc(kPresetMadeDataSize);
  if (!data) return;
  ParamBlock block = {};
  if (m_engine)
    for (int i = 0; i < kParamCount; ++i) block.v[i] = GetParam(m_engine, i);
  FormatPresetData(block, data, kPresetMadeDataSize);
  *out = data;
}
