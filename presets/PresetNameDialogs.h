// The Preset Manager's two small name dialogs: Rename (505) for a bank or a
// preset, New bank (506) for "Move Preset" > "to New Bank...".
#pragma once
#include <windows.h>
#include <stddef.h>

#include "presets/PresetStore.h"
#include "presets/PresetTree.h"

// Renames the selected bank (every preset of that bank, letter case ignored, so a
// bank renamed to another's name merges with it) or the selected preset, rebuilds
// the tree, selects the renamed preset (the root after a bank) and sets the
// changed flag. An empty name is refused with a message and the dialog stays.
// Returns 1 after Rename or the close box, 0 after Cancel.
INT_PTR ShowRenameDialog(PresetStore& store, HWND owner, const PresetSelection& selection);

// Asks for the name of a new bank for the preset; true with the name in bank
// (cut to size), false after Cancel or the close box. An empty name is refused
// with a message and the dialog stays.
bool ShowNewBankDialog(PresetStore& store, HWND owner, const PresetRecord& preset, char* bank,
                       size_t size);
