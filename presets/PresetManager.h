// The Preset Manager (dialog 503): the store's presets in a tree by bank, with
// Add, Update, Rename, Delete, Import, Export and a context menu that also moves
// presets between banks. Edits are made on a copy of the list: "Save" writes it
// to the preset file, "Cancel" (and No to the save question) brings the list
// back as it was when the dialog opened.
#pragma once
#include <windows.h>

#include "presets/PresetStore.h"

// Posted by the subclassed tree to the Manager after a right-click has selected
// the item under the pointer; wParam and lParam are those of the WM_RBUTTONDOWN.
#define PGM_TREECONTEXTMENU 2024

// Runs the dialog modally over the store's owner window (the editor page).
// Returns the id of the preset the user double-clicked, else 0; 0 at once while
// a Preset Manager of this store is open already.
int ShowPresetManager(PresetStore& store);
