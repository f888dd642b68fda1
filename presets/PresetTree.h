// The Preset Manager's tree: a root item, one node per bank (letter case ignored)
// and one item per preset, rebuilt from the store's sorted working list. The
// Manager and the Add preset dialog (when the Manager opened it) use it.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "presets/PresetStore.h"

// Item data (lParam) of the root and of bank nodes; a preset's item holds its id,
// which is never one of these.
const LPARAM kPresetTreeRootData = static_cast<LPARAM>(0xAABBCCDDu);
const LPARAM kPresetTreeBankData = static_cast<LPARAM>(0xBAADBEEFu);

enum PresetTreeImage { kImageRoot = 0, kImagePreset = 1, kImageBank = 2, kImageBankSelected = 3 };

// What the tree's selection names.
struct PresetSelection {
  enum Kind { kNothing, kRoot, kBank, kPreset } kind = kNothing;
  HTREEITEM item = nullptr;
  // A preset: the preset; a bank: its first preset (whose bank names the bank).
  PresetRecord* record = nullptr;
};

// Sorts the working list, fills the store's tree window from it, expands the root
// and selects it. Nothing when the store has no tree window.
void RebuildPresetTree(PresetStore& store);
// Selects the preset's item; the selection stays when no item holds the id.
void SelectPresetInTree(PresetStore& store, int id);
PresetSelection GetPresetSelection(const PresetStore& store);
// The item's data, or 0 for a null item.
LPARAM PresetTreeItemData(HWND tree, HTREEITEM item);
