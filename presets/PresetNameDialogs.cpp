/*
 * Runs the two name dialogs through SmallDialogProc, which is given a request struct, a function
 * that fills the dialog and one that takes the entered text. The request lives on the caller's
 * stack, which is enough because the dialogs are modal. Rename changes the store's records itself;
 * the new bank dialog only hands back a name and leaves the move to its caller.
 */
#include "presets/PresetNameDialogs.h"

#include <stdio.h>
#include <string.h>

#include "controls/SkinDraw.h"
#include "presets/SmallDialog.h"
#include "resources/ResourceIds.h"

namespace {

struct RenameRequest {
  PresetStore* store;
  PresetSelection selection;
};

struct NewBankRequest {
  PresetStore* store;
  const PresetRecord* preset;
  // Carries the name from the dialog to ShowNewBankDialog after the window is gone.
  char bank[kPresetTextSize];
};

void InitRename(HWND dialog, const RenameRequest& request) {
  CentreWindowOnParent(dialog);
  const PresetRecord* record = request.selection.record;
  if (!record) return;
  // For a bank, the record is one of its presets and serves to supply the bank's name.
  const bool bank = request.selection.kind == PresetSelection::kBank;
  char title[kPresetTitleSize];
  snprintf(title, sizeof title, bank ? "Rename %s bank" : "Rename %s preset",
           request.store->PluginName());
  SetWindowTextA(dialog, title);
  SetDlgItemTextA(dialog, IDC_PRESET_NAME, bank ? record->bank : record->name);
}

void Rename(HWND dialog, RenameRequest& request) {
  PresetStore& store = *request.store;
  char text[kPresetTextSize] = {};
  GetDlgItemTextA(dialog, IDC_PRESET_NAME, text, sizeof text);
  if (!text[0]) {
    store.ShowMessage(dialog, "Unable to rename preset because you did not specify any name.",
                      MB_ICONERROR);
    return;
  }
  PresetRecord* record = request.selection.record;
  if (!record) {
    EndDialog(dialog, 0);
    return;
  }
  // Stays -1 for a bank, so no preset is selected after the rebuild.
  int selectId = -1;
  if (request.selection.kind == PresetSelection::kBank) {
    // The old name is copied because the loop overwrites record->bank too: renaming "Bass" to
    // "Low" without the copy, presets after the selected one would be compared with "Low" and stay
    // in "Bass".
    char oldBank[kPresetTextSize];
    CopyPresetText(oldBank, sizeof oldBank, record->bank);
    PresetList& list = store.Presets();
    for (int i = 0; i < list.Count(); ++i)
      if (_stricmp(list.At(i)->bank, oldBank) == 0) list.At(i)->SetBank(text);
  } else {
    record->SetName(text);
    selectId = record->id;
  }
  RebuildPresetTree(store);
  if (selectId >= 0) SelectPresetInTree(store, selectId);
  store.SetChanged(TRUE);
  EndDialog(dialog, 1);
}

void InitNewBank(HWND dialog, const NewBankRequest& request) {
  char title[kPresetTitleSize];
  snprintf(title, sizeof title, "Move preset \"%s\" to new bank", request.preset->name);
  SetWindowTextA(dialog, title);
  CentreWindowOnParent(dialog);
}

// An empty name is refused with a message; the dialog stays.
void TakeNewBank(HWND dialog, NewBankRequest& request) {
  memset(request.bank, 0, sizeof request.bank);
  GetDlgItemTextA(dialog, IDC_PRESET_BANK, request.bank, sizeof request.bank);
  if (!request.bank[0]) {
    request.store->ShowMessage(
        dialog, "Unable to move preset to new bank because no bank name was specified.",
        MB_ICONERROR);
    return;
  }
  EndDialog(dialog, IDOK);
}

}  // namespace

INT_PTR ShowRenameDialog(PresetStore& store, HWND owner, const PresetSelection& selection) {
  RenameRequest request = {&store, selection};
  return RunSmallDialog(store.Instance(), IDD_RENAME_PRESET, owner,
                        SmallDialogProc<RenameRequest, InitRename, Rename, 1>, &request);
}

bool ShowNewBankDialog(PresetStore& store, HWND owner, const PresetRecord& preset, char* bank,
                       size_t size) {
  NewBankRequest request = {&store, &preset, {}};
  const INT_PTR result =
      RunSmallDialog(store.Instance(), IDD_NEW_BANK, owner,
                     SmallDialogProc<NewBankRequest, InitNewBank, TakeNewBank, 0>, &request);
  // TakeNewBank ends the dialog with IDOK only once the name is not empty; on any other result the
  // caller's buffer is left untouched.
  if (result != IDOK) return false;
  CopyPresetText(bank, size, request.bank);
  return true;
}
