// The menu of the editor page's "Presets" button: the presets of the page's store
// by bank, "Add Preset...", "Update Preset: %s..." and "Preset Manager...".
#pragma once
#include <windows.h>
#include "IQvPlugInProp.h"
#include "presets/PresetStore.h"

// Builds and tracks the menu under presetsButton (owner: page), carries out the
// chosen command, and applies a chosen preset to engine as one undo step
// (SaveUndo(kUndoSnapshotAlways), then the fourteen setters with fromEditor TRUE). Sends
// BTNM_RELEASE to presetsButton before returning. Returns true when a preset was
// applied: the page then refreshes every control, the mode enabling and its
// whole window.
bool ShowPresetMenu(PresetStore& store, HWND page, HWND presetsButton, IQvPlugInProp* engine);

// The menu as ShowPresetMenu shows it: "Add Preset...", the Update item for an
// existing current preset, "Preset Manager...", a separator when there are
// presets, one submenu per bank (matched with letter case), then the root
// presets; the current preset carries the radio mark. The caller destroys it.
HMENU BuildPresetMenu(const PresetStore& store);

// Applies a data list by its version: SaveUndo(kUndoSnapshotAlways), then the setters in index
// order with fromEditor TRUE for the values the list holds (version 3: up to
// fourteen; any other version: up to thirteen, and Mix 100).
void ApplyPresetToEngine(IQvPlugInProp& engine, const char* data, int version);
