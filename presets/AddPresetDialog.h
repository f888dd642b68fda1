// The "Add preset" dialog (504): a name, a bank chosen from the existing ones or
// typed anew, and the current settings captured from the editor page.
#pragma once
#include <windows.h>

#include "presets/PresetStore.h"

// Runs the dialog modally over owner. "Add" appends a preset with the current
// settings (PGM_GETPRESETDATA to the store's owner window), makes it the current
// preset and sets the changed flag; when the Preset Manager's tree exists it is
// rebuilt with the new preset selected. Nothing reaches the file here. Returns 1
// after Add or the close box, 0 after Cancel (or when the dialog cannot be shown).
INT_PTR ShowAddDialog(PresetStore& store, HWND owner);
