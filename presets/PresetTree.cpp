/*
 * Fills the tree window from the store's sorted working list and turns the tree's selection back
 * into a preset record. The link between tree and store is each item's lParam: one marker value
 * for the root, another for bank nodes, and the preset's id otherwise. A rebuild sorts the list
 * and inserts in that order, so the tree needs no sorting of its own. Items hold ids rather than
 * record pointers, so a selection is resolved through FindPreset each time it is asked for.
 */
#include "presets/PresetTree.h"

#include <stdio.h>
#include <string.h>

namespace {

HTREEITEM InsertItem(HWND tree, HTREEITEM parent, HTREEITEM after, const char* text, int image,
                     int selectedImage, LPARAM data) {
  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  insert.item.pszText = const_cast<char*>(text);
  insert.item.iImage = image;
  insert.item.iSelectedImage = selectedImage;
  insert.item.lParam = data;
  return reinterpret_cast<HTREEITEM>(
      SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

void ItemText(HWND tree, HTREEITEM item, char* out, int size) {
  // Cleared first so that a failed query leaves an empty text instead of the caller's
  // uninitialized buffer.
  out[0] = '\0';
  TVITEMA query = {};
  query.mask = TVIF_TEXT;
  query.hItem = item;
  query.pszText = out;
  query.cchTextMax = size;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query));
}

// The root's child that is the bank node named bank (letter case ignored).
HTREEITEM FindBankNode(HWND tree, HTREEITEM root, const char* bank) {
  for (HTREEITEM child = TreeView_GetChild(tree, root); child;
       child = TreeView_GetNextSibling(tree, child)) {
    // A root preset may have the same name as a bank; testing the marker first keeps it from
    // becoming the parent of that bank's presets.
    if (PresetTreeItemData(tree, child) != kPresetTreeBankData) continue;
    char text[kPresetTextSize];
    ItemText(tree, child, text, sizeof text);
    if (_stricmp(text, bank) == 0) return child;
  }
  return nullptr;
}

}  // namespace

LPARAM PresetTreeItemData(HWND tree, HTREEITEM item) {
  if (!item) return 0;
  TVITEMA query = {};
  query.mask = TVIF_PARAM;
  query.hItem = item;
  if (!SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query))) return 0;
  return query.lParam;
}

void RebuildPresetTree(PresetStore& store) {
  HWND tree = store.TreeWindow();
  if (!tree) return;
  TreeView_DeleteAllItems(tree);
  // The items below are appended with TVI_LAST, so the list must have its final order before the
  // loop starts.
  store.SortPresets();
  char rootText[kPresetTitleSize];
  snprintf(rootText, sizeof rootText, "Available %s presets", store.PluginName());
  HTREEITEM root =
      InsertItem(tree, TVI_ROOT, TVI_FIRST, rootText, kImageRoot, kImageRoot, kPresetTreeRootData);
  const PresetList& list = store.Presets();
  for (int i = 0; i < list.Count(); ++i) {
    const PresetRecord* record = list.At(i);
    HTREEITEM parent = root;
    // A bank's node is made when its first record comes up and takes that record's spelling:
    // "Lead" followed by "LEAD" gives one node labelled "Lead".
    if (record->bank[0]) {
      parent = FindBankNode(tree, root, record->bank);
      if (!parent)
        parent = InsertItem(tree, root, TVI_LAST, record->bank, kImageBank, kImageBankSelected,
                            kPresetTreeBankData);
    }
    InsertItem(tree, parent, TVI_LAST, record->name, kImagePreset, kImagePreset, record->id);
  }
  TreeView_Expand(tree, root, TVE_EXPAND);
  TreeView_SelectItem(tree, root);
}

void SelectPresetInTree(PresetStore& store, int id) {
  HWND tree = store.TreeWindow();
  if (!tree) return;
  const LPARAM wanted = id;
  HTREEITEM root = TreeView_GetRoot(tree);
  for (HTREEITEM child = TreeView_GetChild(tree, root); child;
       child = TreeView_GetNextSibling(tree, child)) {
    const LPARAM data = PresetTreeItemData(tree, child);
    // Bank nodes are searched one level down; any other child of the root is itself a preset and
    // is compared by id.
    if (data == kPresetTreeBankData) {
      for (HTREEITEM item = TreeView_GetChild(tree, child); item;
           item = TreeView_GetNextSibling(tree, item)) {
        if (PresetTreeItemData(tree, item) == wanted) {
          TreeView_SelectItem(tree, item);
          return;
        }
      }
    } else if (data == wanted) {
      TreeView_SelectItem(tree, child);
      return;
    }
  }
}

PresetSelection GetPresetSelection(const PresetStore& store) {
  PresetSelection selection;
  HWND tree = store.TreeWindow();
  if (!tree) return selection;
  selection.item = TreeView_GetSelection(tree);
  if (!selection.item) return selection;
  const LPARAM data = PresetTreeItemData(tree, selection.item);
  if (data == kPresetTreeRootData) {
    selection.kind = PresetSelection::kRoot;
  } else if (data == kPresetTreeBankData) {
    selection.kind = PresetSelection::kBank;
    // A bank node has no id of its own, so its first child's id leads to a record whose bank text
    // names the bank. A bank without children, or an id the store does not hold, gives kNothing
    // with item still set.
    HTREEITEM first = TreeView_GetChild(tree, selection.item);
    selection.record =
        first ? store.FindPreset(static_cast<int>(PresetTreeItemData(tree, first))) : nullptr;
    if (!selection.record) selection.kind = PresetSelection::kNothing;
  } else {
    selection.kind = PresetSelection::kPreset;
    selection.record = store.FindPreset(static_cast<int>(data));
    if (!selection.record) selection.kind = PresetSelection::kNothing;
  }
  return selection;
}
