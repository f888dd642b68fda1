/*
 * Runs the dialog that stores the current settings as a new preset. OnInit sets the title and
 * offers the existing banks; OnAdd builds a record, fills it from the store and appends it, then
 * brings the tree, the current preset and the changed flag into line. The dialog ends with 1 after
 * a successful add and 0 when memory runs out.
 */
#include "presets/AddPresetDialog.h"

#include <stdio.h>

#include "controls/SkinDraw.h"
#include "presets/PresetTree.h"
#include "presets/SmallDialog.h"
#include "resources/ResourceIds.h"

namespace {

// Each bank once, letter case ignored (banks Funk and funk share one entry).
void FillBanks(HWND combo, const PresetStore& store) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  const PresetList& list = store.Presets();
  for (int i = 0; i < list.Count(); ++i) {
    const char* bank = list.At(i)->bank;
    if (!bank[0]) continue;
    // A start index of -1 searches the whole list, and the match is on the full string.
    if (SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(bank)) == CB_ERR)
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(bank));
  }
}

void OnInit(HWND dialog, const PresetStore& store) {
  char title[kPresetTitleSize];
  snprintf(title, sizeof title, "Add %s preset", store.PluginName());
  SetWindowTextA(dialog, title);
  CentreWindowOnParent(dialog);
  FillBanks(GetDlgItem(dialog, IDC_PRESET_BANK), store);
}

// Said when the new preset cannot be held: the dialog closes and nothing changes.
const char kNoMemoryForPreset[] = "Unable to add preset because there is not enough memory.";

void OnAdd(HWND dialog, PresetStore& store) {
  char name[kPresetTextSize] = {}, bank[kPresetTextSize] = {};
  GetDlgItemTextA(dialog, IDC_PRESET_NAME, name, sizeof name);
  GetDlgItemTextA(dialog, IDC_PRESET_BANK, bank, sizeof bank);
  // Returns without EndDialog, so the user can type a name and try again.
  if (!name[0]) {
    store.ShowMessage(dialog, "Unable to add preset because no name was specified.", MB_ICONERROR);
    return;
  }
  PresetRecord* record = PresetRecord::Create(kPresetDataVersion, name, "");
  if (!record) {
    store.ShowMessage(dialog, kNoMemoryForPreset, MB_ICONERROR);
    EndDialog(dialog, 0);
    return;
  }
  // The record was created with empty data; its values come from here.
  store.CapturePresetData(record);
  record->id = store.NextPresetId();
  if (bank[0]) record->SetBank(bank);
  // Until Append succeeds the record belongs to this function, so a failure must destroy it.
  if (!store.Presets().Append(record)) {
    PresetRecord::Destroy(record);
    store.ShowMessage(dialog, kNoMemoryForPreset, MB_ICONERROR);
    EndDialog(dialog, 0);
    return;
  }
  const int id = record->id;
  if (store.TreeWindow()) {
    // The rebuild comes first, because the new preset can be selected only once the tree holds it.
    RebuildPresetTree(store);
    SelectPresetInTree(store, id);
  }
  store.SetCurrentPreset(id);
  store.SetChanged(TRUE);
  EndDialog(dialog, 1);
}

}  // namespace

INT_PTR ShowAddDialog(PresetStore& store, HWND owner) {
  return RunSmallDialog(store.Instance(), IDD_ADD_PRESET, owner,
                        SmallDialogProc<PresetStore, OnInit, OnAdd, 1>, &store);
}
