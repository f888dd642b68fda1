// The buttons along the top of the page and the Mode button: whole-set commands on
// the engine, each followed by the redisplay it needs.
#include "ResourceIds.h"
#include "controls/PushButton.h"
#include "editor/PageTables.h"
#include "editor/QvPlugInPropPage.h"
#include "engine/ParamTable.h"
#include "presets/PresetMenu.h"

const CQvPlugInPropPage::ButtonCommand CQvPlugInPropPage::kButtonCommands[] = {
    {IDC_MODE, BTNC_CLICKED, &CQvPlugInPropPage::NextMode},
    {IDC_BYPASS, BTNC_CLICKED, &CQvPlugInPropPage::ToggleBypass},
    {IDC_UNDO, BTNC_CLICKED, &CQvPlugInPropPage::UndoLast},
    {IDC_SETUP, BTNC_CLICKED, &CQvPlugInPropPage::SwitchSetup},
    {IDC_SETUP_MENU, BTNC_PRESSED, &CQvPlugInPropPage::ShowSetupMenu},
    {IDC_RESET, BTNC_CLICKED, &CQvPlugInPropPage::ResetAll},
    {IDC_PRESETS, BTNC_PRESSED, &CQvPlugInPropPage::ShowPresets},
    {IDC_HELP_BUTTON, BTNC_CLICKED, &CQvPlugInPropPage::ShowHelp},
    {0, 0, nullptr},
};

void CQvPlugInPropPage::RedisplayAll() {
  RefreshControls(0, TRUE, TRUE);
  EnableByMode();
}

void CQvPlugInPropPage::NextMode(HWND) {
  m_engine->SaveUndo(kUndoSnapshotAlways);
  int mode = 0;
  m_engine->GetMode(&mode);
  int next = mode + 1;
  if (next > kModeTriggered) next = kModeManual;
  m_engine->SetMode(next, TRUE);
  RefreshControls(IDC_MODE, TRUE, TRUE);
  EnableByMode();
}

// Bypass is no parameter: no undo step, no redisplay.
void CQvPlugInPropPage::ToggleBypass(HWND) {
  const BOOL bypass = m_engine->GetBypass() ? FALSE : TRUE;
  m_engine->SetBypass(bypass);
  SendItem(IDC_BYPASS, BTNM_SETCHECK, static_cast<WPARAM>(bypass), 0);
}

// No snapshot first: a second Undo returns to where the first started.
void CQvPlugInPropPage::UndoLast(HWND) {
  m_engine->Undo();
  RedisplayAll();
}

void CQvPlugInPropPage::SwitchSetup(HWND) {
  m_engine->SaveUndo(kUndoSnapshotAlways);
  const int setup = 1 - m_engine->GetSetup();
  m_engine->SelectSetup(setup);
  SetItemText(IDC_SETUP, SetupCaption(setup));
  RedisplayAll();
}

void CQvPlugInPropPage::ShowSetupMenu(HWND arrowButton) {
  const int active = m_engine->GetSetup() == 1 ? 1 : 0;
  HMENU menu = CreatePopupMenu();
  if (menu) {
    AppendMenuA(menu, MF_STRING, IDM_SETUP_A, SetupCaption(0));
    AppendMenuA(menu, MF_STRING, IDM_SETUP_B, SetupCaption(1));
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, IDM_COPY_TO_OTHER, active ? "Copy to A" : "Copy to B");
    AppendMenuA(menu, MF_STRING, IDM_COPY_FROM_OTHER, active ? "Copy from A" : "Copy from B");
    CheckMenuRadioItem(menu, 0, 2, static_cast<UINT>(active), MF_BYPOSITION);
    // Under the setup button, not under the arrow.
    RECT button = {};
    GetWindowRect(Item(IDC_SETUP), &button);
    const int command =
        static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN,
                                        button.left + 1, button.bottom - 1, 0, m_hwnd, nullptr));
    DestroyMenu(menu);
    switch (command) {
      case IDM_SETUP_A:
      case IDM_SETUP_B: {
        const int setup = command == IDM_SETUP_B ? 1 : 0;
        m_engine->SaveUndo(kUndoSnapshotAlways);
        m_engine->SelectSetup(setup);
        SetItemText(IDC_SETUP, SetupCaption(setup));
        RedisplayAll();
        break;
      }
      case IDM_COPY_TO_OTHER:
        m_engine->CopySetup(0, 1);  // nothing on the page changes
        break;
      case IDM_COPY_FROM_OTHER:
        m_engine->SaveUndo(kUndoSnapshotAlways);
        m_engine->CopySetup(1, 0);
        RedisplayAll();
        break;
      default: break;
    }
  }
  // The menu consumed the release: bring the arrow back up.
  if (arrowButton) SendMessageA(arrowButton, BTNM_RELEASE, 0, 0);
}

// The values a new filter starts with; the other setup and bypass stay.
void CQvPlugInPropPage::ResetAll(HWND) {
  m_engine->SaveUndo(kUndoSnapshotAlways);
  for (int i = 0; i < kParamCount; ++i)
    (m_engine->*kParamAccessors[i].set)(kParams[i].initialValue, TRUE);
  RedisplayAll();
}

// The undo block and the other setup start as the values the page found.
void CQvPlugInPropPage::FirstTickStep() {
  m_firstTick = FALSE;
  m_engine->SaveUndo(kUndoSnapshotAlways);
  m_engine->CopySetup(0, 1);
  // A page whose Bypass button could not be made has no focus to move (null == null).
  HWND bypass = Item(IDC_BYPASS);
  if (bypass && GetFocus() == bypass) SetFocus(Item(IDC_WAH_SLIDER));
}

void CQvPlugInPropPage::ShowHelp(HWND) { Help(nullptr); }

void CQvPlugInPropPage::ShowPresets(HWND presetsButton) {
  if (!m_presets) {
    if (presetsButton) SendMessageA(presetsButton, BTNM_RELEASE, 0, 0);
    return;
  }
  if (ShowPresetMenu(*m_presets, m_hwnd, presetsButton, m_engine)) {
    RefreshControls(0, TRUE, TRUE);
    EnableByMode();
    InvalidateRect(m_hwnd, nullptr, FALSE);
  }
}
