/*
 * Creates, copies and frees preset records together with their data text, which lives on the
 * process heap while the record itself comes from new. Names and banks are cut to fit their
 * buffers, and null text is read as empty.
 */
#include "presets/PresetRecord.h"

#include <new>
#include <string.h>

char* PresetDataAlloc(size_t bytes) {
  return static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes ? bytes : 1));
}

char* PresetDataCopy(const char* text) {
  if (!text) text = "";
  size_t length = strlen(text);
  char* copy = PresetDataAlloc(length + 1);
  if (copy) memcpy(copy, text, length + 1);
  return copy;
}

void PresetDataFree(char* data) {
  if (data) HeapFree(GetProcessHeap(), 0, data);
}

void CopyPresetText(char* to, size_t size, const char* text) {
  if (!to || size == 0) return;
  if (!text) text = "";
  size_t length = strnlen(text, size - 1);
  memcpy(to, text, length);
  to[length] = '\0';
}

PresetRecord* PresetRecord::Create(int version, const char* name, const char* bank) {
  PresetRecord* record = new (std::nothrow) PresetRecord;
  if (!record) return nullptr;
  record->version = version;
  record->SetName(name);
  record->SetBank(bank);
  // new leaves the fields unset, and SetData and Destroy free whatever data points to, so it must
  // be null from the start.
  record->data = nullptr;
  record->id = 0;
  return record;
}

PresetRecord* PresetRecord::Clone(const PresetRecord& from) {
  PresetRecord* record = Create(from.version, from.name, from.bank);
  if (!record) return nullptr;
  // The copy keeps the id, so a lookup by the current preset's id still succeeds.
  record->id = from.id;
  if (from.data && !record->SetData(from.data)) {
    Destroy(record);
    return nullptr;
  }
  return record;
}

void PresetRecord::Destroy(PresetRecord* record) {
  if (!record) return;
  PresetDataFree(record->data);
  delete record;
}

void PresetRecord::SetName(const char* text) { CopyPresetText(name, sizeof name, text); }

void PresetRecord::SetBank(const char* text) { CopyPresetText(bank, sizeof bank, text); }

bool PresetRecord::SetData(const char* text) {
  // Copied before the old text is freed, so a failure loses nothing and text may even be the
  // record's own data.
  char* copy = PresetDataCopy(text);
  if (!copy) return false;
  PresetDataFree(data);
  data = copy;
  return true;
}
