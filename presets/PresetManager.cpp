/*
 * Runs the modal dialog in which the user edits the store's preset list. ShowPresetManager hands
 * the store to the dialog as its creation parameter; OnInitDialog keeps it in DWLP_USER, where
 * ManagerProc finds it for later messages. Commands change the live list directly, bring the tree
 * in line with it and set the store's changed flag. A backup is requested before any of this, so
 * closing either saves the list or goes back to the backup. The dialog's result is the id of a
 * double-clicked preset, otherwise 0.
 */
#include "presets/PresetManager.h"

#include <commctrl.h>
#include <cderr.h>
#include <commdlg.h>
#include <stdio.h>
#include <string.h>

#include "controls/SkinDraw.h"
#include "presets/AddPresetDialog.h"
#include "presets/PresetNameDialogs.h"
#include "presets/PresetTree.h"
#include "resources/ResourceIds.h"

namespace {

const char kOldProcProperty[] = "oldproc";
const char kSaveQuestion[] = "Save changes before exiting the Preset Manager?";
const size_t kMessageSize = 512;
const int kFileBufferSize = 260;

// The tree's images, in image-list order.
const int kTreeIcons[] = {IDI_PRESET_ROOT, IDI_PRESET, IDI_PRESET_BANK, IDI_PRESET_BANK_SELECTED};

PresetStore* StoreOf(HWND dialog) {
  return reinterpret_cast<PresetStore*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// The icon is loaded without LR_SHARED, so it must be destroyed by whoever asked for it:
// OnInitDialog does so for the tree images, OnDestroy for the title bar icon.
HICON LoadSmallIcon(HINSTANCE instance, int id) {
  return static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_ICON,
                                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                       LR_DEFAULTCOLOR));
}

bool Ask(PresetStore& store, HWND dialog, const char* text) {
  return store.ShowMessage(dialog, text, MB_ICONQUESTION | MB_YESNO) == IDYES;
}

// ---- The subclassed tree -----------------------------------------------------

// A right-click selects the item under the pointer (as a left press would) and
// asks the dialog for the context menu.
LRESULT CALLBACK TreeProc(HWND tree, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC old = reinterpret_cast<WNDPROC>(GetPropA(tree, kOldProcProperty));
  if (!old) return DefWindowProcA(tree, message, wParam, lParam);
  switch (message) {
    case WM_RBUTTONDOWN:
      // Sent rather than posted, so the tree has dealt with the press before the dialog gets the
      // menu request. Returning 0 afterwards keeps the right press from the tree's own handling.
      SendMessageA(tree, WM_LBUTTONDOWN, wParam, lParam);
      PostMessageA(GetParent(tree), PGM_TREECONTEXTMENU, wParam, lParam);
      return 0;
    case WM_DESTROY:
      // The old procedure goes back before the property is removed, so TreeProc is never installed
      // without it. The local copy of the pointer still serves the last call.
      SetWindowLongPtrA(tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
      RemovePropA(tree, kOldProcProperty);
      return CallWindowProcA(old, tree, message, wParam, lParam);
  }
  return CallWindowProcA(old, tree, message, wParam, lParam);
}

void SubclassTree(HWND tree) {
  LONG_PTR old = GetWindowLongPtrA(tree, GWLP_WNDPROC);
  // The property must be there before TreeProc is installed, because TreeProc reads it on every
  // message.
  SetPropA(tree, kOldProcProperty, reinterpret_cast<HANDLE>(old));
  SetWindowLongPtrA(tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TreeProc));
}

// ---- State shown by the dialog -----------------------------------------------

void UpdateButtons(HWND dialog, const PresetStore& store) {
  // Update needs a single preset and Rename a preset or a bank. Delete and Export need only a list
  // that is not empty, since with the root selected they act on all presets.
  const PresetSelection selection = GetPresetSelection(store);
  const bool any = !store.Presets().IsEmpty();
  const bool named =
      selection.kind == PresetSelection::kBank || selection.kind == PresetSelection::kPreset;
  EnableWindow(GetDlgItem(dialog, IDC_PRESET_UPDATE), selection.kind == PresetSelection::kPreset);
  EnableWindow(GetDlgItem(dialog, IDC_PRESET_DELETE), any);
  EnableWindow(GetDlgItem(dialog, IDC_PRESET_RENAME), any && named);
  EnableWindow(GetDlgItem(dialog, IDC_PRESET_EXPORT), any);
}

void FocusTree(const PresetStore& store) {
  if (store.TreeWindow()) SetFocus(store.TreeWindow());
}

// ---- Closing -----------------------------------------------------------------

void SaveAndClose(HWND dialog, PresetStore& store, INT_PTR result) {
  store.SavePresetFile(store.OwnIdentifier(), store.FilePath());
  EndDialog(dialog, result);
}

void RestoreAndClose(HWND dialog, PresetStore& store, INT_PTR result) {
  // EndDialog only marks the dialog for closing; the window is destroyed after the current message
  // returns. The restore is therefore finished before ShowPresetManager gets its result.
  EndDialog(dialog, result);
  store.RestoreBackup();
}

// Escape, the close box and a double-click: with changes, Yes saves, No throws
// them away, Cancel keeps the dialog open.
void CloseAsking(HWND dialog, PresetStore& store, INT_PTR result) {
  if (!store.Changed()) {
    EndDialog(dialog, result);
    return;
  }
  switch (store.ShowMessage(dialog, kSaveQuestion, MB_ICONQUESTION | MB_YESNOCANCEL)) {
    case IDYES: SaveAndClose(dialog, store, result); return;
    case IDNO: RestoreAndClose(dialog, store, result); return;
  }
}

// ---- Commands ----------------------------------------------------------------

void OnUpdate(HWND dialog, PresetStore& store) {
  const PresetSelection selection = GetPresetSelection(store);
  if (selection.kind != PresetSelection::kPreset) return;
  char text[kMessageSize];
  snprintf(text, sizeof text,
           "Would you like to update the stored parameters for\nthe \"%s\" preset with the "
           "current settings?",
           selection.record->name);
  if (!Ask(store, dialog, text)) return;
  store.CapturePresetData(selection.record);
  store.SetChanged(TRUE);
}

void OnRename(HWND dialog, PresetStore& store) {
  const PresetSelection selection = GetPresetSelection(store);
  // The root and an empty selection have no name to change. For a bank, selection.record is a
  // preset whose bank field holds the bank's name.
  if (selection.kind != PresetSelection::kBank && selection.kind != PresetSelection::kPreset)
    return;
  ShowRenameDialog(store, dialog, selection);
  FocusTree(store);
}

void DeleteAll(HWND dialog, PresetStore& store) {
  char text[kMessageSize];
  snprintf(text, sizeof text, "Are you sure you want to delete ALL the %s banks and presets?",
           store.PluginName());
  if (!Ask(store, dialog, text)) return;
  // Tested before Clear empties the list; clearing an empty list does not count as a change.
  if (!store.Presets().IsEmpty()) store.SetChanged(TRUE);
  store.Presets().Clear();
  RebuildPresetTree(store);
}

void DeleteBank(HWND dialog, PresetStore& store, const PresetRecord& first) {
  char bank[kPresetTextSize], text[kMessageSize];
  // Copied because first belongs to the list and is freed in the loop below, which needs the name
  // until its end.
  CopyPresetText(bank, sizeof bank, first.bank);
  snprintf(text, sizeof text,
           "Do you want to delete the %s preset bank \"%s\"?\nAll presets contained in this "
           "bank will be lost.",
           store.PluginName(), bank);
  if (!Ask(store, dialog, text)) return;
  PresetList& list = store.Presets();
  // Runs backward because Delete moves the later records down. If records 2 and 3 were both in the
  // bank, a forward loop would delete 2, find the other one moved to 2 and step past it to 3.
  for (int i = list.Count() - 1; i >= 0; --i) {
    // Banks are compared without letter case, so "Bass" and "bass" go together.
    if (_stricmp(list.At(i)->bank, bank) != 0) continue;
    list.Delete(list.At(i));
    store.SetChanged(TRUE);
  }
  RebuildPresetTree(store);  // selects the root
}

void DeletePreset(HWND dialog, PresetStore& store, const PresetSelection& selection) {
  char text[kMessageSize];
  snprintf(text, sizeof text, "Do you want to delete the %s preset \"%s\"?", store.PluginName(),
           selection.record->name);
  if (!Ask(store, dialog, text)) return;
  // This frees the record, so the question had to be put together before it, and from here on only
  // selection.item may be used.
  store.Presets().Delete(selection.record);
  store.SetChanged(TRUE);
  HWND tree = store.TreeWindow();
  // Only a preset without a next sibling may be the last of its bank: a rebuild
  // then drops the empty bank node.
  if (TreeView_GetNextSibling(tree, selection.item))
    TreeView_DeleteItem(tree, selection.item);
  else
    RebuildPresetTree(store);
  FocusTree(store);
}

void OnDelete(HWND dialog, PresetStore& store) {
  const PresetSelection selection = GetPresetSelection(store);
  switch (selection.kind) {
    case PresetSelection::kRoot: DeleteAll(dialog, store); break;
    case PresetSelection::kBank: DeleteBank(dialog, store, *selection.record); break;
    case PresetSelection::kPreset: DeletePreset(dialog, store, selection); break;
    case PresetSelection::kNothing: break;
  }
  // Delete and Export depend on whether the list is empty, which a deletion may just have changed.
  UpdateButtons(dialog, store);
}

// The folder of the preset file, for the first Open and the first Save dialog.
bool PresetFolder(const PresetStore& store, char (&folder)[kPresetPathSize]) {
  CopyPresetText(folder, sizeof folder, store.FilePath());
  // "C:\Fx\a.ini" gives "C:\Fx". A path without a backslash names no folder, and the dialog then
  // gets no starting folder from here.
  char* slash = strrchr(folder, '\\');
  if (!slash) return false;
  *slash = '\0';
  return folder[0] != '\0';
}

// The system's Open or Save dialog; true with the chosen path.
bool ChooseFile(HWND dialog, PresetStore& store, bool save, const char* title,
                char (&path)[kFileBufferSize]) {
  char folder[kPresetPathSize];
  const int earlier = save ? store.SaveDialogCount() : store.OpenDialogCount();
  OPENFILENAMEA request = {};
  request.lStructSize = sizeof request;
  request.hwndOwner = dialog;
  request.hInstance = store.Instance();
  // Pairs of label and pattern, each ended by a NUL. The literal's own terminator supplies the
  // second NUL that closes the list.
  request.lpstrFilter = "Preset Files (*.ini)\0*.ini\0All Files (*.*)\0*.*\0";
  request.nFilterIndex = 1;
  // Used in both directions: on entry it holds the suggested name, or an empty string for none,
  // and on success the full chosen path.
  request.lpstrFile = path;
  request.nMaxFile = kFileBufferSize;
  request.lpstrTitle = title;
  // The counts rise only when a file was chosen, so after a cancelled first dialog the preset
  // folder is offered again. Later dialogs pass nullptr and leave the starting folder to the
  // system.
  request.lpstrInitialDir = earlier == 0 && PresetFolder(store, folder) ? folder : nullptr;
  request.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (save) request.Flags |= OFN_OVERWRITEPROMPT;
  // The common dialogs are loaded for the call only: a host that loads and frees the
  // plug-in many times then never loads them with it (under Wine each fresh load of
  // comdlg32 keeps a handle).
  typedef BOOL(WINAPI * FileDialogFn)(OPENFILENAMEA*);
  typedef DWORD(WINAPI * ExtendedErrorFn)();
  HMODULE dialogs = LoadLibraryA("comdlg32.dll");
  const auto run = dialogs ? reinterpret_cast<FileDialogFn>(reinterpret_cast<void*>(GetProcAddress(
                                 dialogs, save ? "GetSaveFileNameA" : "GetOpenFileNameA")))
                           : nullptr;
  const auto extendedError = dialogs ? reinterpret_cast<ExtendedErrorFn>(reinterpret_cast<void*>(
                                           GetProcAddress(dialogs, "CommDlgExtendedError")))
                                     : nullptr;
  const BOOL chosen = run ? run(&request) : FALSE;
  // Must be read before FreeLibrary unloads the function. A cancelled dialog gives 0 and stays
  // silent, while a missing library or entry point is reported like a dialog that failed to open.
  const DWORD error = run ? (extendedError ? extendedError() : 0) : CDERR_DIALOGFAILURE;
  if (dialogs) FreeLibrary(dialogs);
  if (chosen) {
    if (save)
      store.CountSaveDialog();
    else
      store.CountOpenDialog();
    return true;
  }
  if (error == CDERR_DIALOGFAILURE)
    store.ShowMessage(dialog, "Unable to open file dialog.", MB_ICONERROR);
  return false;
}

void OnImport(HWND dialog, PresetStore& store) {
  char path[kFileBufferSize] = {};
  if (!ChooseFile(dialog, store, false, "Import Preset(s)", path)) return;
  // A failed import leaves the changed flag and the tree as they are.
  if (!store.ImportPresetFile(path)) return;
  store.SetChanged(TRUE);
  RebuildPresetTree(store);
}

void OnExport(HWND dialog, PresetStore& store) {
  const PresetSelection selection = GetPresetSelection(store);
  char path[kFileBufferSize] = {};
  // With nothing selected nothing is suggested and nothing will be written.
  const char* title = "Export presets";
  const char* name = nullptr;
  PresetScope scope = kPresetScopeNothing;
  switch (selection.kind) {
    case PresetSelection::kRoot:
      title = "Export all presets";
      name = store.PluginName();
      scope = kPresetScopeAll;
      break;
    case PresetSelection::kBank:
      title = "Export preset bank";
      name = selection.record->bank;
      scope = kPresetScopeBank;
      break;
    case PresetSelection::kPreset:
      title = "Export preset";
      name = selection.record->name;
      scope = kPresetScopePreset;
      break;
    case PresetSelection::kNothing: break;
  }
  if (name) {
    snprintf(path, sizeof path, "%s.ini", name);
    // Bank and preset names may hold characters that a file name cannot. Only the suggestion is
    // altered, for example "Bass.ini" for the bank "Bass"; the path the user then picks is used as
    // it comes.
    PresetStore::SanitizeFileName(path);
  }
  if (!ChooseFile(dialog, store, true, title, path)) return;
  if (scope == kPresetScopeNothing) return;
  store.ExportPresets(store.OwnIdentifier(), path, scope, selection.record);
}

// ---- Context menu ------------------------------------------------------------

// True when an earlier record of the list has the bank (letter case ignored).
bool BankSeenBefore(const PresetList& list, int index) {
  for (int i = 0; i < index; ++i)
    if (_stricmp(list.At(i)->bank, list.At(index)->bank) == 0) return true;
  return false;
}

// "to Root" for a banked preset, "to New Bank...", then every other bank once;
// a bank's item carries the id of the bank's first preset.
HMENU BuildMoveMenu(const PresetStore& store, const PresetRecord& selected) {
  HMENU move = CreatePopupMenu();
  if (!move) return nullptr;
  if (selected.bank[0]) AppendMenuA(move, MF_STRING, kPresetCmdToRoot, "to Root");
  AppendMenuA(move, MF_STRING, kPresetCmdToNewBank, "to New Bank...");
  const PresetList& list = store.Presets();
  bool first = true;
  for (int i = 0; i < list.Count(); ++i) {
    const PresetRecord& record = *list.At(i);
    // Leaves out presets without a bank, the selected preset's own bank and banks already listed.
    // With the banks A, B, a, B in list order and a selected preset in B, only A is added, with
    // the id of the first record.
    if (!record.bank[0] || _stricmp(record.bank, selected.bank) == 0 || BankSeenBefore(list, i))
      continue;
    // Added only once a bank is about to follow, so the menu never ends in a separator.
    if (first) AppendMenuA(move, MF_SEPARATOR, 0, nullptr);
    first = false;
    AppendMenuA(move, MF_STRING, static_cast<UINT_PTR>(record.id), record.bank);
  }
  return move;
}

void MoveToBank(PresetStore& store, PresetRecord& preset, const char* bank) {
  preset.SetBank(bank);
  RebuildPresetTree(store);
  // The rebuild selects the root, so the moved preset has to be selected again, by its id.
  SelectPresetInTree(store, preset.id);
  store.SetChanged(TRUE);
}

void OnContextMenu(HWND dialog, PresetStore& store) {
  // A loaded menu resource is a menu bar, which TrackPopupMenu cannot show, so its first submenu
  // is used. That submenu belongs to loaded and is destroyed with it.
  HMENU loaded = LoadMenuA(store.Instance(), MAKEINTRESOURCEA(IDM_PRESET_CONTEXT));
  HMENU menu = loaded ? GetSubMenu(loaded, 0) : nullptr;
  if (!menu) {
    if (loaded) DestroyMenu(loaded);
    return;
  }
  const PresetSelection selection = GetPresetSelection(store);
  const bool preset = selection.kind == PresetSelection::kPreset;
  const bool named = preset || selection.kind == PresetSelection::kBank;
  const auto enable = [menu](UINT command, bool enabled) {
    EnableMenuItem(menu, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  };
  enable(IDC_PRESET_UPDATE, preset);
  enable(IDC_PRESET_DELETE, !store.Presets().IsEmpty());
  enable(IDC_PRESET_RENAME, named);
  HMENU move = preset ? BuildMoveMenu(store, *selection.record) : nullptr;
  // Once appended, the submenu is owned by menu and needs no DestroyMenu of its own.
  if (move) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(move), "Move Preset");
  }
  // The pointer's screen position at the time of the message being handled. The casts to short
  // below keep the sign on monitors left of or above the primary one: 0xFFF6 is read as -10, not
  // 65526.
  const DWORD position = GetMessagePos();
  // With TPM_RETURNCMD the chosen id is returned and no WM_COMMAND is sent; 0 means that the menu
  // was closed without a choice.
  const int command = static_cast<int>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, static_cast<short>(LOWORD(position)),
                     static_cast<short>(HIWORD(position)), 0, dialog, nullptr));
  // A move into a bank is one of the submenu's own items, never another command
  // that happens to share the number.
  const bool bankItem = move && command != kPresetCmdToRoot && command != kPresetCmdToNewBank &&
                        GetMenuState(move, static_cast<UINT>(command), MF_BYCOMMAND) != UINT(-1);
  // Has to follow the GetMenuState call, which still needs move. After this the menu handles are
  // dead, and only command and bankItem are used.
  DestroyMenu(loaded);  // with its submenus

  if (command <= 0) return;
  if (preset && command == kPresetCmdToRoot) {
    MoveToBank(store, *selection.record, "");
  } else if (preset && command == kPresetCmdToNewBank) {
    char bank[kPresetTextSize];
    if (!ShowNewBankDialog(store, dialog, *selection.record, bank, sizeof bank)) return;
    MoveToBank(store, *selection.record, bank);
    FocusTree(store);
  } else if (bankItem) {
    // The command is the id of the bank's first preset, as BuildMoveMenu set it, so this record
    // supplies the bank's name.
    if (const PresetRecord* target = store.FindPreset(command)) {
      char bank[kPresetTextSize];
      CopyPresetText(bank, sizeof bank, target->bank);
      MoveToBank(store, *selection.record, bank);
    }
  } else {
    // The remaining items, such as Update and Delete, carry the ids of the dialog's buttons, so
    // OnCommand serves both.
    SendMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(command), 0);
  }
}

// ---- The dialog ----------------------------------------------------------------

void OnInitDialog(HWND dialog, PresetStore& store) {
  // Set first, because calls below such as the tree rebuild can send notifications back to
  // ManagerProc, which ignores them while it finds no store.
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&store));
  store.SetManagerWindow(dialog);
  if (!store.MakeBackup())
    store.ShowMessage(dialog, "Failed to create backup preset list, changes can not be cancelled!",
                      MB_ICONERROR);
  char title[kPresetTitleSize];
  snprintf(title, sizeof title, "%s Preset Manager", store.PluginName());
  SetWindowTextA(dialog, title);
  if (HICON icon = LoadSmallIcon(store.Instance(), IDI_PRESET_ROOT))
    SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  CentreWindowOnParent(dialog);

  HWND tree = GetDlgItem(dialog, IDC_PRESET_TREE);
  // OnNotify accepts only messages from this window, so it must be known before the tree is
  // filled.
  store.SetTreeWindow(tree);
  SubclassTree(tree);
  HIMAGELIST images = ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                       ILC_COLOR32 | ILC_MASK, 9, 1);
  if (images) {
    for (int id : kTreeIcons) {
      HICON icon = LoadSmallIcon(store.Instance(), id);
      // The image list takes a copy, so the icon can be destroyed at once. The order of kTreeIcons
      // gives the image numbers: the root icon is 0, the preset icon 1.
      ImageList_AddIcon(images, icon);
      if (icon) DestroyIcon(icon);
    }
    TreeView_SetImageList(tree, images, TVSIL_NORMAL);
  }
  RebuildPresetTree(store);
  // A negative value means that there is no current preset; the selection made by the rebuild then
  // stays.
  if (store.GetCurrentPreset() >= 0) SelectPresetInTree(store, store.GetCurrentPreset());
  UpdateButtons(dialog, store);
  SetFocus(tree);
}

void OnDestroy(HWND dialog, PresetStore& store) {
  // WM_DESTROY reaches the dialog before its child windows are destroyed, so the tree still
  // answers. A tree view does not free its image list; setting a null list returns the old one for
  // that purpose.
  if (HWND tree = store.TreeWindow()) {
    if (HIMAGELIST images = TreeView_SetImageList(tree, nullptr, TVSIL_NORMAL))
      ImageList_Destroy(images);
  }
  if (HICON icon = reinterpret_cast<HICON>(SendMessageA(dialog, WM_GETICON, ICON_SMALL, 0)))
    DestroyIcon(icon);
  store.SetTreeWindow(nullptr);
  // Lets ShowPresetManager open the dialog again, since it refuses while this window is set.
  store.SetManagerWindow(nullptr);
}

void OnCommand(HWND dialog, PresetStore& store, int command) {
  switch (command) {
    case IDOK: SaveAndClose(dialog, store, 0); break;
    // The Cancel button has an id of its own and drops the changes without a question. IDCANCEL,
    // which comes from Escape and from WM_CLOSE, asks first.
    case IDC_PRESET_CANCEL: RestoreAndClose(dialog, store, 0); break;
    case IDCANCEL: CloseAsking(dialog, store, 0); break;
    case IDC_PRESET_ADD:
      ShowAddDialog(store, dialog);
      FocusTree(store);
      break;
    case IDC_PRESET_UPDATE: OnUpdate(dialog, store); break;
    case IDC_PRESET_RENAME: OnRename(dialog, store); break;
    case IDC_PRESET_DELETE: OnDelete(dialog, store); break;
    case IDC_PRESET_IMPORT: OnImport(dialog, store); break;
    case IDC_PRESET_EXPORT: OnExport(dialog, store); break;
  }
}

void OnNotify(HWND dialog, PresetStore& store, const NMHDR& header) {
  if (header.hwndFrom != store.TreeWindow()) return;
  switch (header.code) {
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW: UpdateButtons(dialog, store); break;
    // The key bypasses the Delete button, so the button's condition is tested here too. The
    // command is posted, so the tree finishes its key handling before a question appears or items
    // go away.
    case TVN_KEYDOWN:
      if (reinterpret_cast<const NMTVKEYDOWN&>(header).wVKey == VK_DELETE &&
          !store.Presets().IsEmpty())
        PostMessageA(dialog, WM_COMMAND, IDC_PRESET_DELETE, 0);
      break;
    case NM_DBLCLK: {
      const PresetSelection selection = GetPresetSelection(store);
      // Only a preset closes the dialog; its id becomes the dialog's result. A double-click on the
      // root or a bank is left to the tree.
      if (selection.kind == PresetSelection::kPreset)
        CloseAsking(dialog, store, selection.record->id);
      break;
    }
  }
}

INT_PTR CALLBACK ManagerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    OnInitDialog(dialog, *reinterpret_cast<PresetStore*>(lParam));
    return FALSE;  // the focus is on the tree
  }
  PresetStore* store = StoreOf(dialog);
  // There is no store before WM_INITDIALOG, when messages such as WM_SETFONT already arrive, nor
  // after WM_DESTROY has cleared the pointer.
  if (!store) return FALSE;
  switch (message) {
    case WM_COMMAND: OnCommand(dialog, *store, LOWORD(wParam)); return TRUE;
    case WM_NOTIFY: OnNotify(dialog, *store, *reinterpret_cast<const NMHDR*>(lParam)); return FALSE;
    case PGM_TREECONTEXTMENU: OnContextMenu(dialog, *store); return TRUE;
    case WM_CLOSE: SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0); return TRUE;
    case WM_DESTROY:
      OnDestroy(dialog, *store);
      SetWindowLongPtrA(dialog, DWLP_USER, 0);
      return FALSE;
  }
  return FALSE;
}

}  // namespace

int ShowPresetManager(PresetStore& store) {
  // One dialog at a time for each store: a second call while it is open returns 0 at once.
  if (store.ManagerWindow()) return 0;
  // Cleared before the dialog opens, so that the question on closing concerns only changes made in
  // this run.
  store.SetChanged(FALSE);
  // The tree view class must be registered before the dialog is created, or the template's tree
  // control cannot be made.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  const INT_PTR result =
      DialogBoxParamA(store.Instance(), MAKEINTRESOURCEA(IDD_PRESET_MANAGER), store.OwnerWindow(),
                      ManagerProc, reinterpret_cast<LPARAM>(&store));
  // DialogBoxParam returns 0 or -1 when it fails. Both come out as 0, the same as closing without
  // choosing a preset.
  return result > 0 ? static_cast<int>(result) : 0;
}
