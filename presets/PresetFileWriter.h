// Writes a preset file so that it is never left half written: the new content is
// built through the profile functions in a temporary file beside it ("<file>.tmp"),
// flushed, and put in the file's place in one move, only when every write
// succeeded. Until Commit the file itself is not touched; a writer destroyed
// without a successful Commit removes its temporary file.
//
// The bytes are those the profile functions give when the same keys are written
// into the file itself, key by key; only the number and target of the calls
// differ. Under Wine each profile call on a file written less than two seconds
// before parses it again, and each write rewrites it whole: so a section is
// written with one call where that gives the same bytes, and into a file that
// starts empty the sections go in parts of fifty to a second temporary file
// ("<file>.tmp.part"), each part then added to the end of the first. Into a copied
// file, the same holds for new sections after the first; and long runs of sections
// of other programs, which no call of the save touches, are set aside while the
// profile functions work and put back at Commit (see SetAsideForeignSections).
#pragma once
#include <windows.h>

#include "presets/PresetRecord.h"

class PresetFileWriter {
public:
  explicit PresetFileWriter(const char* path);
  ~PresetFileWriter();
  PresetFileWriter(const PresetFileWriter&) = delete;
  PresetFileWriter& operator=(const PresetFileWriter&) = delete;

  // Starts the temporary file. removeNumbered: the sections Preset1, Preset2, ...
  // up to the first one without Version are dropped (a full save); otherwise the
  // old file's sections stay as they are (an export into an existing file).
  bool Begin(bool removeNumbered);
  // Section "Plug-in": PluginName, CLSID and, for a full save, DefaultPreset.
  bool WritePluginSection(const char* pluginName, const char* identifier, bool full);
  // Section "Preset<n>": Version, Name, Bank, Data.
  bool WriteRecord(int n, const PresetRecord& record);
  // Flushes the temporary file and moves it over the file.
  bool Commit();

  // The Windows error of the step that failed.
  DWORD Error() const { return error_; }

private:
  bool Fail(DWORD error);
  bool CopyOldFile(const char* bytes, DWORD size);
  bool RemoveNumberedSections();
  bool SectionExists(const char* section) const;
  bool WriteKey(const char* file, const char* section, const char* key, const char* value);
  bool WriteWholeSection(const char* file, const char* section, const char* const* keys,
                         const char* const* values, int count);
  bool AppendPart();
  struct KeptRun {
    DWORD offset, size;  // in the old file's bytes
  };
  bool SetAsideForeignSections(const char* bytes, DWORD size, char** working, DWORD* workingSize);
  bool NormalizedRun(const KeptRun& run, char** out, DWORD* outSize);
  bool RestoreSetAside();
  bool DropRemovedSections(int last, bool* dropped);

  char path_[MAX_PATH] = {};
  char tempPath_[MAX_PATH] = {};
  char partPath_[MAX_PATH] = {};
  bool started_ = false;
  bool fresh_ = false;         // the temporary file started empty
  bool tempReleased_ = false;  // the profile functions hold no copy of it
  int partSections_ = 0;       // sections in the part file not yet added
  bool committed_ = false;
  // Sections already in the temporary file (a double-NUL-terminated list), or
  // none when it started empty or in the layout a full save writes.
  char* oldSections_ = nullptr;
  bool appendedOne_ = false;  // a new section was added to the copied file
  KeptRun* kept_ = nullptr;   // the runs set aside, in file order
  int keptCount_ = 0;
  char* oldBytes_ = nullptr;  // the old file, while runs of it are set aside
  char* work_ = nullptr;      // the copy as first written, until the removal
  DWORD workSize_ = 0;
  DWORD error_ = ERROR_SUCCESS;
};
