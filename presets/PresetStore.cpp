/*
 * Keeps the presets in memory and moves them between the preset file, the dialogs and the editor
 * page. Loading checks the file's CLSID, reads numbered sections until one is incomplete, and
 * sorts; saving sends the list through PresetFileWriter under fresh consecutive numbers. Edits act
 * on the working list, which MakeBackup and RestoreBackup exchange with a second list by swapping
 * pointers. Messages to the user pass through one replaceable function, so the store can also run
 * without windows.
 */
#include "presets/PresetStore.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kit/ClassKeyPath.h"
#include "presets/PresetFileWriter.h"
#include "presets/PresetLocation.h"
#include "resources/ResourceIds.h"

namespace {

const char kPluginSection[] = "Plug-in";
// Given as the fallback for a missing key, so that it can be told from a key whose value is empty;
// an empty Bank is valid and means a root preset.
const char kNotFound[] = "KEY_NOT_FOUND";
const char kAnonymousTitle[] = "Dornwhale Velunor:kv Preset Manager";
const size_t kIdentifierRead = 100;  // at most 99 characters of a file's CLSID
const size_t kVersionRead = 16;
const size_t kSectionSize = 32;
const size_t kMessageSize = 1024;

int DefaultMessage(void*, HWND owner, const char* text, const char* caption, UINT flags) {
  return MessageBoxA(owner, text, caption, flags);
}

void SectionName(char (&section)[kSectionSize], int n) {
  snprintf(section, sizeof section, "Preset%d", n);
}

bool HasPath(const char* path) { return path && path[0]; }

// Banked presets by bank, then by name; root presets (empty bank) after them.
bool SortsBefore(const PresetRecord* a, const PresetRecord* b) {
  // The name decides just when the banks are equal: Bass/Zoom comes before Lead/Air, and a root
  // preset Air after both.
  int banks = PresetStore::CompareNames(a->bank, b->bank);
  return banks < 0 || (banks == 0 && PresetStore::CompareNames(a->name, b->name) < 0);
}

void ReadProfile(const char* section, const char* key, const char* fallback, char* out, size_t size,
                 const char* path) {
  GetPrivateProfileStringA(section, key, fallback, out, static_cast<DWORD>(size), path);
}

}  // namespace

PresetStore::PresetStore(HINSTANCE instance, HWND owner, const char* pluginName)
    : ownerWindow_(owner), instance_(instance), messageFunction_(DefaultMessage) {
  // The title is fixed here and becomes the caption of the store's messages.
  if (pluginName && pluginName[0]) {
    CopyPresetText(pluginName_, sizeof pluginName_, pluginName);
    snprintf(title_, sizeof title_, "%s Preset Manager", pluginName_);
  } else {
    CopyPresetText(title_, sizeof title_, kAnonymousTitle);
  }
}

PresetStore::~PresetStore() {
  // Clears both lists, whichever of them the backup functions left as the working one.
  working_->Clear();
  backup_->Clear();
}

void PresetStore::SetAlternateIdentifier(const char* keyPath) {
  CopyPresetText(alternateIdentifier_, sizeof alternateIdentifier_, keyPath);
}

void PresetStore::SetMessageFunction(PresetMessageFunction function, void* context) {
  // A null function brings back the message box and drops the context, so messageFunction_ can be
  // called without a check.
  messageFunction_ = function ? function : DefaultMessage;
  messageContext_ = function ? context : nullptr;
}

int PresetStore::ShowMessage(HWND owner, const char* text, UINT flags) {
  return messageFunction_(messageContext_, owner, text, title_, flags);
}

// ---- Loading ---------------------------------------------------------------

void PresetStore::LoadPresetFile(const char* ownIdentifier, const char* fileName, HMODULE module) {
  // Both texts are kept before the search, because ReportSaveFailure names them when no folder was
  // found.
  CopyPresetText(ownIdentifier_, sizeof ownIdentifier_, ownIdentifier);
  CopyPresetText(fileName_, sizeof fileName_, fileName);
  // On failure filePath_ is left empty, and a later save to it reports the unknown folder instead
  // of writing.
  if (!FindPresetFilePath(ownIdentifier_, fileName, module, filePath_, sizeof filePath_)) return;
  LoadPresetFileFrom(ownIdentifier_, filePath_);
}

void PresetStore::LoadPresetFileFrom(const char* ownIdentifier, const char* path) {
  if (ownIdentifier != ownIdentifier_)
    CopyPresetText(ownIdentifier_, sizeof ownIdentifier_, ownIdentifier);
  // An empty path would make the profile functions use a file of the Windows
  // folder; a path that does not fit is not cut into another one.
  if (!HasPath(path) || strlen(path) >= sizeof filePath_) return;
  // Kept before the file is looked at, so a preset file that does not exist yet is where the first
  // save goes. LoadPresetFile passes filePath_ itself, hence the pointer test.
  if (path != filePath_) memmove(filePath_, path, strlen(path) + 1);
  char identifier[kIdentifierRead];
  ReadProfile(kPluginSection, "CLSID", "", identifier, sizeof identifier, path);
  if (!identifier[0]) return;  // no preset file (or not one of ours): nothing to say
  // Loading accepts the own identifier alone; the alternate one is good just for an import.
  if (_stricmp(identifier, ownIdentifier_) != 0) {
    char text[kMessageSize];
    snprintf(text, sizeof text,
             "No presets could be loaded because the preset file\n\"%s\"\ndoes not contain "
             "preset data compatible with this plug-in.",
             path);
    ShowMessage(nullptr, text, MB_ICONERROR);
    return;
  }
  // Records are added to what the working list already holds, and equal ones are taken without a
  // question.
  ReadPresets(path, FALSE);
  SortPresets();
}

BOOL PresetStore::ReadPresets(const char* path, BOOL askOnDuplicates) {
  if (!HasPath(path)) return TRUE;
  // The first section that cannot be read ends the list: with Preset1, Preset2 and Preset4 in the
  // file, two presets are read.
  for (int n = 1; n > 0 && ReadOnePreset(path, n, askOnDuplicates); ++n) {}
  return TRUE;
}

// False ends the reading: the section is incomplete, or memory ran out.
bool PresetStore::ReadOnePreset(const char* path, int n, BOOL askOnDuplicates) {
  char section[kSectionSize];
  SectionName(section, n);
  char version[kVersionRead], name[kPresetTextSize], bank[kPresetTextSize];
  char data[kPresetDataSize];
  // All four keys must be present, though their values may be empty. Version is tested first, so
  // the usual end of the list costs a single read.
  ReadProfile(section, "Version", kNotFound, version, sizeof version, path);
  if (strcmp(version, kNotFound) == 0) return false;
  ReadProfile(section, "Name", kNotFound, name, sizeof name, path);
  if (strcmp(name, kNotFound) == 0) return false;
  ReadProfile(section, "Bank", kNotFound, bank, sizeof bank, path);
  if (strcmp(bank, kNotFound) == 0) return false;
  ReadProfile(section, "Data", kNotFound, data, sizeof data, path);
  if (strcmp(data, kNotFound) == 0) return false;

  // A Version text that does not start with a number gives 0.
  PresetRecord* record = PresetRecord::Create(atoi(version), name, bank);
  if (!record) return false;
  if (!record->SetData(data)) {  // this one is dropped; the next may fit
    PresetRecord::Destroy(record);
    return true;
  }
  // NextPresetId looks at the working list alone, so this record must be appended or destroyed
  // before the next one asks for an id.
  record->id = NextPresetId();
  // Tested before the record is appended, or it would match itself. Presets read earlier from the
  // same file are in the list by now and count as well.
  if (askOnDuplicates && IsDuplicate(*record)) {
    char text[kMessageSize];
    snprintf(text, sizeof text,
             "The preset \"%s\" you are importing already exists in the %s preset list.\n"
             "Do you want to add it anyway?",
             record->name, pluginName_);
    // Any answer but Yes drops this preset alone; returning true lets the reading go on with the
    // next section.
    if (ShowMessage(managerWindow_, text, MB_ICONQUESTION | MB_YESNO) != IDYES) {
      PresetRecord::Destroy(record);
      return true;
    }
  }
  // A failed Append leaves the record with the caller, so it is freed here.
  if (!working_->Append(record)) {
    PresetRecord::Destroy(record);
    return false;
  }
  return true;
}

BOOL PresetStore::ImportPresetFile(const char* path) {
  // Without an own identifier, which loading sets, there is nothing to compare the file with.
  if (!HasPath(path) || !ownIdentifier_[0]) return FALSE;
  char identifier[kIdentifierRead];
  ReadProfile(kPluginSection, "CLSID", "", identifier, sizeof identifier, path);
  if (!identifier[0]) {
    ShowMessage(managerWindow_,
                "The file you selected does not contain Dornwhale Velunor:kv plug-in preset data.",
                MB_ICONERROR);
    return FALSE;
  }
  if (_stricmp(identifier, ownIdentifier_) != 0 &&
      _stricmp(identifier, alternateIdentifier_) != 0) {
    ShowMessage(managerWindow_,
                "The preset file you are trying to import does not contain data for this plug-in.",
                MB_ICONERROR);
    return FALSE;
  }
  // New presets go to the end of the working list. Unlike loading, an import neither sorts nor
  // saves, so both are left to the caller.
  ReadPresets(path, TRUE);
  return TRUE;
}

// ---- Writing ---------------------------------------------------------------

void PresetStore::WritePresetSection(int n, const PresetRecord& record, const char* path) {
  // Writes straight into the given file, key by key, without the temporary file that
  // WritePresetFile works through.
  if (!HasPath(path)) return;
  char section[kSectionSize], version[kVersionRead];
  SectionName(section, n);
  snprintf(version, sizeof version, "%d", record.version);
  WritePrivateProfileStringA(section, "Version", version, path);
  WritePrivateProfileStringA(section, "Name", record.name, path);
  WritePrivateProfileStringA(section, "Bank", record.bank, path);
  // Never a null value here: that would delete the key and end the list on reading.
  WritePrivateProfileStringA(section, "Data", record.Data(), path);
}

// Full saves and whole-list exports replace the file; bank and preset exports
// keep the sections of the file beyond those they write. Either way the new
// content goes to a temporary file first, so a failure or a kill part-way
// leaves the old file whole.
BOOL PresetStore::WritePresetFile(const char* ownIdentifier, const char* path, PresetScope scope,
                                  const PresetRecord* selected) {
  if (!HasPath(path)) {
    ReportSaveFailure(path, ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  const bool full = scope == kPresetScopeAll;
  // A long file takes a while: the wait cursor shows that the page is busy.
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  PresetFileWriter writer(path);
  // A full save lets Begin drop the old numbered sections, so a shortened list leaves no old
  // presets behind its end. The && chain stops at the first step that fails, and writer.Error()
  // then tells why.
  bool ok = writer.Begin(full) && writer.WritePluginSection(pluginName_, ownIdentifier, full);
  // Counts the sections written, not list positions: bank presets at indexes 2 and 5 become
  // Preset1 and Preset2. A gap in the numbers would end the list on reading.
  int n = 0;
  for (int i = 0; ok && i < working_->Count(); ++i) {
    const PresetRecord* record = working_->At(i);
    // selected is null in a full save; testing full first keeps it from being used.
    if (full || (scope == kPresetScopeBank && _stricmp(record->bank, selected->bank) == 0))
      ok = writer.WriteRecord(++n, *record);
  }
  // A single preset is written as Preset1, so in an existing file it takes the place of the
  // section with that number.
  if (ok && scope == kPresetScopePreset) ok = writer.WriteRecord(1, *selected);
  ok = ok && writer.Commit();
  // The old cursor comes back before a failure message can appear.
  SetCursor(cursor);
  if (ok) return TRUE;
  ReportSaveFailure(path, writer.Error());
  return FALSE;
}

void PresetStore::ReportSaveFailure(const char* path, DWORD error) {
  char text[kMessageSize];
  if (!HasPath(path)) {
    // Neither the registry nor the running module gave a folder.
    snprintf(
        text, sizeof text,
        "The presets could not be saved because the folder of the preset file \"%s\" is "
        "not known.\nRegister the plug-in (regsvr32 with the path of its DLL) so that the "
        "file is kept beside the DLL, or name a folder in the registry value PluginPath "
        "under\nHKEY_LOCAL_MACHINE\\%s\nthen save again.",
        fileName_[0] ? fileName_ : KV_PRESET_FILE_NAME,
        ownIdentifier_[0] ? ownIdentifier_ : "SOFTWARE\\Classes\\CLSID\\<the plug-in's CLSID>");
    ShowMessage(managerWindow_ ? managerWindow_ : ownerWindow_, text, MB_ICONERROR);
    return;
  }
  char reason[256] = "";
  // System texts may contain inserts such as %1; with no arguments to fill them, they must be
  // ignored.
  if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                      reason, sizeof reason, nullptr)) {
    snprintf(reason, sizeof reason, "Windows error %lu.", static_cast<unsigned long>(error));
  }
  reason[sizeof reason - 1] = '\0';
  // System messages end in a line break, which would leave an empty line before the closing
  // sentence.
  for (size_t end = strlen(reason);
       end > 0 && (reason[end - 1] == '\r' || reason[end - 1] == '\n');)
    reason[--end] = '\0';
  snprintf(text, sizeof text,
           "The presets could not be saved to the file\n\"%s\"\n%s\nThe file was left as it was.",
           path, reason);
  ShowMessage(managerWindow_ ? managerWindow_ : ownerWindow_, text, MB_ICONERROR);
}

BOOL PresetStore::SavePresetFile(const char* ownIdentifier, const char* path) {
  return WritePresetFile(ownIdentifier, path, kPresetScopeAll, nullptr);
}

BOOL PresetStore::ExportPresets(const char* ownIdentifier, const char* path, PresetScope scope,
                                const PresetRecord* selected) {
  // WritePresetFile reads selected unchecked for the bank and preset scopes, so a null one is
  // refused here, without a message.
  if (scope == kPresetScopeNothing || (scope != kPresetScopeAll && !selected)) return FALSE;
  return WritePresetFile(ownIdentifier, path, scope, selected);
}

// ---- Order and lookup ------------------------------------------------------

int PresetStore::CompareNames(const char* a, const char* b) {
  // An empty or null text sorts after any other: "A" against "" gives -1, "" against "A" gives 1,
  // and two empty ones are equal.
  bool hasA = a && a[0], hasB = b && b[0];
  if (hasA && hasB) return _stricmp(a, b);
  if (hasA) return -1;
  if (hasB) return 1;
  return 0;
}

// The order of a bubble sort that exchanges neighbours while the first sorts after
// the second, reached with a stable merge: the same list, without the n-squared
// name comparisons that cost tens of milliseconds on a thousand presets.
void PresetStore::SortPresets() { working_->StableSort(SortsBefore); }

// The list still owns the record returned; the pointer is good until that record is deleted or its
// list cleared.
PresetRecord* PresetStore::FindPreset(int id) const {
  for (int i = 0; i < working_->Count(); ++i)
    if (working_->At(i)->id == id) return working_->At(i);
  return nullptr;
}

// Names may repeat across banks; the first match in list order wins, which in a sorted list is the
// one in the earliest bank.
PresetRecord* PresetStore::FindPresetByName(const char* name) const {
  if (!name) return nullptr;
  for (int i = 0; i < working_->Count(); ++i)
    if (_stricmp(working_->At(i)->name, name) == 0) return working_->At(i);
  return nullptr;
}

int PresetStore::NextPresetId() const {
  int largest = kPresetIdFloor;
  for (int i = 0; i < working_->Count(); ++i)
    if (working_->At(i)->id > largest) largest = working_->At(i)->id;
  // One above the largest id in use, so gaps are not filled: with ids 5 and 9 above the floor the
  // next is 10, unless that is reserved. The loop tests all the reserved numbers again after each
  // step, so neighbouring ones are skipped too.
  int id = largest + 1;
  // A preset's id is its menu command: skip the numbers the preset menu and the
  // Preset Manager's "Move Preset" submenu use for their own items.
  while (id == kPresetCmdToRoot || id == kPresetCmdToNewBank || id == IDM_PRESET_MANAGER ||
         id == IDM_ADD_PRESET)
    ++id;
  return id;
}

// Name, bank and data must all agree, letter case ignored; the version is not compared. Data is
// compared as text, so "1,2" and "1, 2" count as different.
BOOL PresetStore::IsDuplicate(const PresetRecord& record) const {
  for (int i = 0; i < working_->Count(); ++i) {
    const PresetRecord* held = working_->At(i);
    if (_stricmp(held->name, record.name) == 0 && _stricmp(held->bank, record.bank) == 0 &&
        _stricmp(held->Data(), record.Data()) == 0)
      return TRUE;
  }
  return FALSE;
}

// ---- Backup ----------------------------------------------------------------

BOOL PresetStore::MakeBackup() {
  backup_->Clear();
  hasBackup_ = false;
  for (int i = 0; i < working_->Count(); ++i) {
    PresetRecord* copy = PresetRecord::Clone(*working_->At(i));
    // When Clone succeeds but Append fails, the copy still belongs to this function; when Clone
    // fails, Destroy is given null, which it accepts.
    if (!copy || !backup_->Append(copy)) {
      PresetRecord::Destroy(copy);
      backup_->Clear();  // a partial copy must not become the working list
      return FALSE;
    }
  }
  // The original records move to the backup side and the clones become the working list. Record
  // pointers taken before this call therefore refer to the backup, and edits made through them
  // would miss the working list.
  PresetList* copy = backup_;
  backup_ = working_;
  working_ = copy;
  hasBackup_ = true;
  return TRUE;
}

void PresetStore::RestoreBackup() {
  if (!hasBackup_) return;
  // An exchange, not a copy: it cannot run out of memory. The edited list stays in backup_ until
  // the next MakeBackup or the destructor frees it.
  PresetList* held = backup_;
  backup_ = working_;
  working_ = held;
}

// ---- Commands and capture --------------------------------------------------

const char* PresetStore::SelectPresetCommand(int commandId, int* version) {
  // Update is carried out completely here; null tells the caller that there is nothing to apply.
  if (commandId == IDM_UPDATE_PRESET) {
    UpdateCurrentPreset();
    return nullptr;
  }
  PresetRecord* record = FindPreset(commandId);
  if (!record) return nullptr;
  currentPreset_ = record->id;
  if (version) *version = record->version;
  // Data() gives an empty text for a record without data, so null from this function never stands
  // for a preset. The text belongs to the record and ends with its next capture.
  return record->Data();
}

void PresetStore::UpdateCurrentPreset() {
  PresetRecord* record = FindPreset(currentPreset_);
  if (!record) return;
  char text[kMessageSize];
  snprintf(text, sizeof text,
           "Would you like to update the stored parameters for\nthe \"%s\" preset with the "
           "current settings?",
           record->name);
  if (ShowMessage(ownerWindow_, text, MB_ICONQUESTION | MB_YESNO) != IDYES) return;
  // Runs after the user's Yes, since the capture frees the stored list at once. SavePresetFile
  // reports its own failure, so its result is not used.
  CapturePresetData(record);
  SortPresets();
  SavePresetFile(ownIdentifier_, filePath_);
}

void PresetStore::CapturePresetData(PresetRecord* record) {
  if (!record) return;
  // Text obtained earlier from Data() is invalid from here on. The pointer is cleared before the
  // page is asked, so if nothing fills it the record reads as empty instead of pointing to freed
  // memory.
  PresetDataFree(record->data);
  record->data = nullptr;
  // The page hands over its values in the current layout, so the record takes the current version
  // even if it was read as an older one.
  record->version = kPresetDataVersion;
  if (ownerWindow_)
    SendMessageA(ownerWindow_, PGM_GETPRESETDATA, reinterpret_cast<WPARAM>(&record->data), 0);
}

void PresetStore::SanitizeFileName(char* text) {
  if (!text) return;
  // Each character is replaced by one underscore, so the length stays the same and the text can be
  // changed in place: "Lead: A/B" becomes "Lead__A_B".
  for (char* p = text; *p; ++p)
    if (strchr(" *?<>:\\\"/|\t\r\n", *p)) *p = '_';
}

// ---- Identifiers -----------------------------------------------------------

void BuildClassKeyPath(const GUID& clsid, char* out, size_t size) {
  KitClassKeyPath(clsid, kKitClassesPrefix, out, size);
}
