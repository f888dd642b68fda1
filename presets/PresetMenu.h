// The menu of the editor page's "Presets" button: the presets of the page's store
// by bank, "Add Preset...", "Update Preset: %s..." and "Preset Manager...".
#pragma once
#include <windows.h>
#include "IQvPlugInProp.h"
#include "presets/PresetStore.h"

// Builds and tracks the menu under presetsButton (owner: page), carries out the
// chosen command, and applies a chosen preset to engine as one undo step
// (SaveUndo(-2), then the fourteen setters with fromEditor TRUE). Sends
// BTNM_RELEASE to presetsButton before returning. Returns true when a preset was
// applied: the page then refreshes every control, the mode enabling and its
// whole window.
bool ShowPresetMenu(PresetStore& store, HWND page, HWND presetsButton, IQvPlugInProp* engine);
