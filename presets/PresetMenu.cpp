/*
 * Builds the popup menu of presets, tracks it and carries out the choice. A preset's id serves as
 * its menu command, so a click leads through SelectPresetCommand to the record's data and on to
 * the engine's setters. The menu is built anew from the store for each showing and destroyed
 * afterwards. Submenus follow the order of the list, which is why the store's sorting decides how
 * the menu looks.
 */
#include "presets/PresetMenu.h"

#include <stdio.h>
#include <string.h>

#include "controls/PushButton.h"
#include "presets/AddPresetDialog.h"
#include "presets/PresetData.h"
#include "presets/PresetManager.h"
#include "resources/ResourceIds.h"

namespace {

// Room for the longest name with every character doubled: 127 characters become 254, plus the
// terminator.
const size_t kMenuTextSize = 256;

// A name as a menu shows it: '&' doubled, so that it is not taken for a mnemonic.
void MenuText(const char* name, char (&out)[kMenuTextSize]) {
  size_t n = 0;
  // Keeps two places for a doubled '&' and one for the terminator; "R&B" comes out as "R&&B".
  for (const char* p = name; *p && n + 2 < sizeof out; ++p) {
    if (*p == '&') out[n++] = '&';
    out[n++] = *p;
  }
  out[n] = '\0';
}

void AppendPreset(HMENU menu, const PresetRecord& record) {
  char text[kMenuTextSize];
  MenuText(record.name, text);
  AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(record.id), text);
}

// The top-level submenu whose text is exactly the bank's (letter case included).
HMENU FindBankMenu(HMENU menu, const char* bankText) {
  // The menu holds escaped text, so bankText must have been through MenuText as well.
  const int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    HMENU popup = GetSubMenu(menu, position);
    if (!popup) continue;
    char text[kMenuTextSize] = {};
    GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    if (strcmp(text, bankText) == 0) return popup;
  }
  return nullptr;
}

// Carries out the menu's command; true when a preset was applied.
bool CarryOut(PresetStore& store, HWND page, IQvPlugInProp* engine, int command) {
  if (command == IDM_PRESET_MANAGER) {
    command = ShowPresetManager(store);
  } else if (command == IDM_ADD_PRESET) {
    // Saved whether a preset was added or not, so the file is the sorted list.
    ShowAddDialog(store, page);
    store.SortPresets();
    store.SavePresetFile(store.OwnIdentifier(), store.FilePath());
  }
  int version = kPresetDataVersion;
  // After Add the command is still IDM_ADD_PRESET, a number NextPresetId never gives out, so no
  // record matches and data is null. An id returned by the Preset Manager is handled here like a
  // click in the menu.
  const char* data = store.SelectPresetCommand(command, &version);
  if (!data || !engine) return false;
  ApplyPresetToEngine(*engine, data, version);
  return true;
}

}  // namespace

void ApplyPresetToEngine(IQvPlugInProp& engine, const char* data, int version) {
  engine.SaveUndo(kUndoSnapshotAlways);
  ParamBlock block = {};
  // Indexes beyond the values taken are skipped, so the zeros of the block never reach the engine.
  // An older list of five values sets indexes 0 to 4 and Mix; the other parameters stay as they
  // are.
  const int taken = ApplyPresetData(data, version, &block);
  for (int i = 0; i < kParamCount; ++i) {
    const bool oldMix = i == kPresetMixIndex && version != kPresetDataVersion;
    if (i < taken || oldMix) (engine.*kParamAccessors[i].set)(block.v[i], TRUE);
  }
}

HMENU BuildPresetMenu(const PresetStore& store) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  AppendMenuA(menu, MF_STRING, IDM_ADD_PRESET, "Add Preset...");
  AppendMenuA(menu, MF_STRING, IDM_PRESET_MANAGER, "Preset Manager...");
  const int current = store.GetCurrentPreset();
  // A current preset that has since been deleted is not found, and the Update item is left out.
  if (const PresetRecord* record = current >= 0 ? store.FindPreset(current) : nullptr) {
    char name[kMenuTextSize], text[kMenuTextSize + 32];
    MenuText(record->name, name);
    snprintf(text, sizeof text, "Update Preset: %s...", name);
    // Position 1 puts the item between Add and the Preset Manager.
    InsertMenuA(menu, 1, MF_BYPOSITION | MF_STRING, IDM_UPDATE_PRESET, text);
  }
  const PresetList& list = store.Presets();
  if (!list.IsEmpty()) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  for (int i = 0; i < list.Count(); ++i) {
    const PresetRecord& record = *list.At(i);
    HMENU holder = menu;
    if (record.bank[0]) {
      char bank[kMenuTextSize];
      MenuText(record.bank, bank);
      // Searched for each record, because banks that differ just in letter case sort as equal and
      // their presets can alternate in the list.
      holder = FindBankMenu(menu, bank);
      if (!holder) {
        holder = CreatePopupMenu();
        if (!holder) continue;
        // From here the submenu belongs to menu, and DestroyMenu on the parent frees it too.
        AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(holder), bank);
      }
    }
    AppendPreset(holder, record);
    if (record.id == current)
      CheckMenuRadioItem(holder, static_cast<UINT>(record.id), static_cast<UINT>(record.id),
                         static_cast<UINT>(record.id), MF_BYCOMMAND);
  }
  return menu;
}

bool ShowPresetMenu(PresetStore& store, HWND page, HWND presetsButton, IQvPlugInProp* engine) {
  bool applied = false;
  if (HMENU menu = BuildPresetMenu(store)) {
    RECT button = {};
    if (presetsButton) GetWindowRect(presetsButton, &button);
    const int command =
        static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN,
                                        button.left + 1, button.bottom - 1, 0, page, nullptr));
    // TPM_RETURNCMD makes the call return the chosen command itself; 0 means the menu was
    // dismissed.
    if (command > 0) applied = CarryOut(store, page, engine, command);
    DestroyMenu(menu);
  }
  // The menu took the mouse release the button waits for.
  if (presetsButton) SendMessageA(presetsButton, BTNM_RELEASE, 0, 0);
  return applied;
}
