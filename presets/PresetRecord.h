// One named preset: its bank, its data list (the parameters as comma-separated
// engineering integers) and the list's version. A record is owned by the list
// that holds it.
#pragma once
#include <windows.h>
#include <stddef.h>

enum {
  kPresetTextSize = 128,     // name and bank buffers: up to 127 characters
  kPresetDataSize = 4096,    // a data list read from a file: up to 4095 characters
  kPresetMadeDataSize = 128  // a data list the system produces
};

// Data lists live on the process heap, so that the page (which fills one for
// PGM_GETPRESETDATA) and the store (which frees it) agree on the allocator.
char* PresetDataAlloc(size_t bytes);     // nullptr when out of memory
char* PresetDataCopy(const char* text);  // nullptr when out of memory
void PresetDataFree(char* data);         // accepts nullptr

struct PresetRecord {
  int version;
  char name[kPresetTextSize];
  char bank[kPresetTextSize];  // empty: a root preset
  char* data;                  // owned; may be null (reads as empty)
  int id;                      // valid while the store exists; never stored

  // nullptr when out of memory. The data starts null.
  static PresetRecord* Create(int version, const char* name, const char* bank);
  // A deep copy (data text included); nullptr when out of memory.
  static PresetRecord* Clone(const PresetRecord& from);
  // Frees the record and its data; accepts nullptr.
  static void Destroy(PresetRecord* record);

  void SetName(const char* text);  // cut to 127 characters
  void SetBank(const char* text);  // cut to 127 characters
  // Replaces the data with a copy of text; false (data unchanged) when out of memory.
  bool SetData(const char* text);
  const char* Data() const { return data ? data : ""; }
};

// Copies text into a buffer of the given size, cutting it to fit; always terminates.
void CopyPresetText(char* to, size_t size, const char* text);
