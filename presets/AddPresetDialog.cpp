#include "presets/AddPresetDialog.h"

#include <stdio.h>

#include "controls/SkinDraw.h"
#include "presets/PresetTree.h"
#include "resources/ResourceIds.h"

namespace {

PresetStore* StoreOf(HWND dialog) {
  return reinterpret_cast<PresetStore*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// Each bank once, letter case ignored (banks Funk and funk share one entry).
void FillBanks(HWND combo, const PresetStore& store) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  const PresetList& list = store.Presets();
  for (int i = 0; i < list.Count(); ++i) {
    const char* bank = list.At(i)->bank;
    if (!bank[0]) continue;
    if (SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(bank)) == CB_ERR)
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(bank));
  }
}

void OnInit(HWND dialog, PresetStore& store) {
  char title[kPresetTitleSize];
  snprintf(title, sizeof title, "Add %s preset", store.PluginName());
  SetWindowTextA(dialog, title);
  CentreWindowOnParent(dialog);
  FillBanks(GetDlgItem(dialog, IDC_PRESET_BANK), store);
}

void OnAdd(HWND dialog, PresetStore& store) {
  char name[kPresetTextSize] = {}, bank[kPresetTextSize] = {};
  GetDlgItemTextA(dialog, IDC_PRESET_NAME, name, sizeof name);
  GetDlgItemTextA(dialog, IDC_PRESET_BANK, bank, sizeof bank);
  if (!name[0]) {
    store.ShowMessage(dialog, "Unable to add preset because no name was specified.",
                      MB_ICONERROR);
    return;
  }
  PresetRecord* record = PresetRecord::Create(kPresetDataVersion, name, "");
  if (!record) {
    EndDialog(dialog, 0);
    return;
  }
  store.CapturePresetData(record);
  record->id = store.NextPresetId();
  if (bank[0]) record->SetBank(bank);
  if (!store.Presets().Append(record)) {
    PresetRecord::Destroy(record);
    EndDialog(dialog, 0);
    return;
  }
  const int id = record->id;
  if (store.TreeWindow()) {
    RebuildPresetTree(store);
    SelectPresetInTree(store, id);
  }
  store.SetCurrentPreset(id);
  store.SetChanged(TRUE);
  EndDialog(dialog, 1);
}

INT_PTR CALLBACK AddDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      OnInit(dialog, *reinterpret_cast<PresetStore*>(lParam));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          if (PresetStore* store = StoreOf(dialog)) OnAdd(dialog, *store);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, 1);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

INT_PTR ShowAddDialog(PresetStore& store, HWND owner) {
  const INT_PTR result =
      DialogBoxParamA(store.Instance(), MAKEINTRESOURCEA(IDD_ADD_PRESET), owner, AddDialogProc,
                      reinterpret_cast<LPARAM>(&store));
  return result < 0 ? 0 : result;
}
