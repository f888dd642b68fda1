// The in-memory model of the presets: the working list loaded from
// "kvWahwahDX.ini" beside the plug-in, the backup list the Preset Manager edits
// against, the rules that order the list, and the file format read and written
// through the Windows profile functions. One store per editor page window; the
// preset menu and the Preset Manager are its user interface. User-interface
// thread only; the store has no lock.
#pragma once
#include <windows.h>
#include "IQvPlugInProp.h"
#include "presets/PresetData.h"
#include "presets/PresetLookup.h"  // until every caller includes it itself
#include "presets/PresetList.h"
#include "presets/PresetRecord.h"

// Sent (SendMessage) to the owner window, the editor page: wParam = the address
// of a record's data pointer, lParam = 0. The page stores there a 128-byte buffer
// from PresetDataAlloc holding the current settings as a version-3 data list, and
// returns 0; the store owns the buffer from then on.
#ifndef PGM_GETPRESETDATA
#define PGM_GETPRESETDATA 10900
#endif

#define KV_PRESET_FILE_NAME "kvWahwahDX.ini"
#define KV_PRESET_PLUGIN_NAME "kv:Wahwah"

enum {
  kPresetIdFloor = 3500,    // the first id given is one above
  kPresetCmdToRoot = 5000,  // Preset Manager "Move Preset" commands, never a preset id
  kPresetCmdToNewBank = 5001,
  kPresetPathSize = 260,   // the preset file path: up to 259 characters
  kPresetIdentSize = 128,  // own and alternate identifiers
  kPresetTitleSize = 256
};

// What an export writes (the Preset Manager's selection).
enum PresetScope {
  kPresetScopeNothing,
  kPresetScopeAll,    // the whole list, as a full save
  kPresetScopeBank,   // every preset of the selected record's bank
  kPresetScopePreset  // the selected record alone
};

// Every message box of the store goes through this; the product's default shows
// MessageBoxA(owner, text, caption, flags). Returns the button pressed (IDYES ...).
typedef int (*PresetMessageFunction)(void* context, HWND owner, const char* text,
                                     const char* caption, UINT flags);

class PresetStore {
public:
  // Empty lists and texts, current preset -1. Without a plug-in name (nullptr)
  // the title is "Dornwhale Velunor:kv Preset Manager".
  PresetStore(HINSTANCE instance, HWND owner, const char* pluginName);
  // Frees every record of both lists.
  ~PresetStore();
  PresetStore(const PresetStore&) = delete;
  PresetStore& operator=(const PresetStore&) = delete;

  // The registry key path of a related plug-in whose preset files are imported;
  // the page passes BuildClassKeyPath of CLSID_kvAlternatePresets.
  void SetAlternateIdentifier(const char* keyPath);

  // Finds the file through the registry (PluginPath under the own identifier's key
  // in HKEY_LOCAL_MACHINE, else the folder of its registered InProcServer32 module),
  // else beside module's own file (when module is not null), reads it when its
  // Plug-in CLSID is the own identifier, and sorts. A file of another identifier is
  // refused with a message box (no owner). The product opens its store with
  // OpenPresetStore (presets/PresetLookup.h).
  void LoadPresetFile(const char* ownIdentifier, const char* fileName, HMODULE module = nullptr);
  // The reading half of LoadPresetFile on a known path (which becomes the file path).
  void LoadPresetFileFrom(const char* ownIdentifier, const char* path);
  // Rewrites path: removes Preset1.. up to the first gap, writes Plug-in and every
  // record of the working list in order. The file is replaced only once all of
  // it was written; on any failure it stays as it was, the user is told (a
  // message naming the file) and the result is FALSE.
  BOOL SavePresetFile(const char* ownIdentifier, const char* path);
  // Appends the sections Preset1, Preset2, ... up to the first incomplete one.
  // With askOnDuplicates, a record equal to one already held is added only when
  // the user answers Yes. Returns TRUE.
  BOOL ReadPresets(const char* path, BOOL askOnDuplicates);
  void WritePresetSection(int n, const PresetRecord& record, const char* path);
  // Reads a file of the own or the alternate identifier after the existing
  // records; TRUE when presets were read.
  BOOL ImportPresetFile(const char* path);
  // selected: for a bank, the bank's first preset; for a preset, the preset.
  // Bank and preset exports keep the target's sections beyond those written.
  // Written as SavePresetFile is; FALSE when nothing was written.
  BOOL ExportPresets(const char* ownIdentifier, const char* path, PresetScope scope,
                     const PresetRecord* selected);

  // Case-insensitive order with empty texts after every non-empty one.
  static int CompareNames(const char* a, const char* b);
  // Stable: banked presets grouped by bank, each by name; then the root presets.
  void SortPresets();

  PresetRecord* FindPreset(int id) const;
  // First record of the working list with that name (letter case ignored).
  PresetRecord* FindPresetByName(const char* name) const;
  // One more than the largest id held, at least 3501; never one of the menus'
  // own commands (kPresetCmdToRoot, kPresetCmdToNewBank, IDM_PRESET_MANAGER,
  // IDM_ADD_PRESET), which are skipped.
  int NextPresetId() const;
  // TRUE when a record of the working list has the same name, bank and data.
  BOOL IsDuplicate(const PresetRecord& record) const;

  // The working list becomes a deep copy; the backup list holds the records as
  // they were. FALSE (lists unchanged) when the copy cannot be made.
  BOOL MakeBackup();
  // After a successful MakeBackup, the working and backup lists exchange places.
  void RestoreBackup();

  int GetCurrentPreset() const { return currentPreset_; }
  void SetCurrentPreset(int id) { currentPreset_ = id; }

  // A preset's menu command: that preset becomes the current one; returns its
  // data list (owned by the store) and its version, or nullptr when no preset
  // has that id. The Update command (IDM_UPDATE_PRESET) asks whether the current preset is to
  // take the current settings and, on Yes, captures them and saves the sorted
  // list to the file; it applies nothing and returns nullptr.
  const char* SelectPresetCommand(int commandId, int* version);
  // Replaces the record's data with the owner window's current settings
  // (PGM_GETPRESETDATA); the version becomes 3.
  void CapturePresetData(PresetRecord* record);

  // Replaces blanks and characters a file name cannot hold by '_', in place.
  static void SanitizeFileName(char* text);

  // Shows a message box captioned with the title through the message function.
  int ShowMessage(HWND owner, const char* text, UINT flags);
  void SetMessageFunction(PresetMessageFunction function, void* context);

  PresetList& Presets() { return *working_; }
  const PresetList& Presets() const { return *working_; }
  const char* FilePath() const { return filePath_; }
  const char* PluginName() const { return pluginName_; }
  const char* OwnIdentifier() const { return ownIdentifier_; }
  const char* Title() const { return title_; }
  HINSTANCE Instance() const { return instance_; }
  HWND OwnerWindow() const { return ownerWindow_; }
  HWND ManagerWindow() const { return managerWindow_; }
  void SetManagerWindow(HWND window) { managerWindow_ = window; }
  HWND TreeWindow() const { return treeWindow_; }
  void SetTreeWindow(HWND window) { treeWindow_ = window; }
  BOOL Changed() const { return changed_; }
  void SetChanged(BOOL changed) { changed_ = changed; }
  int OpenDialogCount() const { return openDialogs_; }
  int SaveDialogCount() const { return saveDialogs_; }
  void CountOpenDialog() { ++openDialogs_; }
  void CountSaveDialog() { ++saveDialogs_; }

private:
  void UpdateCurrentPreset();
  bool ReadOnePreset(const char* path, int n, BOOL askOnDuplicates);
  BOOL WritePresetFile(const char* ownIdentifier, const char* path, PresetScope scope,
                       const PresetRecord* selected);
  void ReportSaveFailure(const char* path, DWORD error);

  PresetList lists_[2];
  PresetList* working_ = &lists_[0];
  PresetList* backup_ = &lists_[1];
  bool hasBackup_ = false;
  char filePath_[kPresetPathSize] = {};
  char fileName_[kPresetPathSize] = {};  // as LoadPresetFile was given it, for messages
  char pluginName_[kPresetTextSize] = {};
  char ownIdentifier_[kPresetIdentSize] = {};
  char alternateIdentifier_[kPresetIdentSize] = {};
  char title_[kPresetTitleSize] = {};
  HWND managerWindow_ = nullptr;
  HWND ownerWindow_ = nullptr;
  HWND treeWindow_ = nullptr;
  HINSTANCE instance_ = nullptr;
  int currentPreset_ = -1;
  BOOL changed_ = FALSE;
  int openDialogs_ = 0;
  int saveDialogs_ = 0;
  PresetMessageFunction messageFunction_;
  void* messageContext_ = nullptr;
};

// Writes the registry key path of a class, "SOFTWARE\Classes\CLSID\{...}" with
// upper-case hexadecimal, into out (at least 128 bytes).
void BuildClassKeyPath(const GUID& clsid, char* out, size_t size);
