#include "presets/PresetFileWriter.h"

#include <stdio.h>
#include <string.h>

namespace {

const char kTempSuffix[] = ".tmp";
const char kPartSuffix[] = ".tmp.part";
// Sections per part file: each profile call parses and rewrites its whole file,
// so a part this small keeps a call cheap however long the list.
const int kPartSections = 50;
const char kNotFound[] = "KEY_NOT_FOUND";
const DWORD kLargestOldFile = 64u << 20;  // far above any preset file; keeps the copy bounded

bool StartsWith(const char* line, size_t length, const char* prefix) {
  size_t n = strlen(prefix);
  return length >= n && memcmp(line, prefix, n) == 0;
}

bool IsDecimal(const char* text, size_t length, bool allowSign) {
  size_t i = allowSign && length > 0 && text[0] == '-' ? 1 : 0;
  if (i == length) return false;
  for (; i < length; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// True when the file holds only what a full save writes: "[Plug-in]" with
// PluginName, CLSID and maybe DefaultPreset, then Preset1..PresetK each with
// Version (a number), Name, Bank and Data, CRLF line ends, nothing else. A full
// save over such a file removes every preset section and rewrites the three
// Plug-in keys in place, which leaves exactly what it writes into no file; so it
// can start from an empty file instead of a copy.
bool IsFullSaveLayout(const char* bytes, DWORD size) {
  static const char* const kPluginKeys[] = {"PluginName=", "CLSID=", "DefaultPreset="};
  static const char* const kRecordKeys[] = {"Version=", "Name=", "Bank=", "Data="};
  if (size == 0) return true;
  if (size < 2 || bytes[size - 2] != '\r' || bytes[size - 1] != '\n') return false;
  int line = 0, section = 0, key = 0;  // section 0 is Plug-in
  for (DWORD at = 0; at < size; ++line) {
    const char* text = bytes + at;
    const char* end = static_cast<const char*>(memchr(text, '\r', size - at));
    if (!end || end + 1 >= bytes + size || end[1] != '\n') return false;
    size_t length = static_cast<size_t>(end - text);
    if (memchr(text, '\n', length) || memchr(text, '\0', length)) return false;
    at += static_cast<DWORD>(length + 2);

    if (line == 0) {
      if (length != 9 || memcmp(text, "[Plug-in]", 9) != 0) return false;
      continue;
    }
    if (text[0] == '[') {
      if (section == 0 ? key < 2 : key != 4) return false;
      char header[32];
      int written = snprintf(header, sizeof header, "[Preset%d]", ++section);
      if (written < 0 || static_cast<size_t>(written) != length ||
          memcmp(text, header, length) != 0)
        return false;
      key = 0;
      continue;
    }
    if (section == 0) {
      if (key >= 3 || !StartsWith(text, length, kPluginKeys[key])) return false;
    } else {
      if (key >= 4 || !StartsWith(text, length, kRecordKeys[key])) return false;
      // The removal stops at a Version it cannot read; only plain numbers are taken here.
      if (key == 0 && !IsDecimal(text + 8, length - 8, true)) return false;
    }
    ++key;
  }
  return section == 0 ? key >= 2 : key == 4;
}

// Values that a section written in one call and keys written one by one store
// alike: no blank at either end, no control character.
bool WritesAsOneSection(const char* const* values, int count) {
  for (int i = 0; i < count; ++i) {
    const char* value = values[i];
    size_t length = strlen(value);
    if (length && (value[0] == ' ' || value[0] == '\t' || value[length - 1] == ' ' ||
                   value[length - 1] == '\t'))
      return false;
    for (size_t j = 0; j < length; ++j)
      if (static_cast<unsigned char>(value[j]) < 0x20 && value[j] != '\t') return false;
  }
  return true;
}

DWORD LastErrorOr(DWORD fallback) {
  DWORD error = GetLastError();
  return error ? error : fallback;
}

}  // namespace

PresetFileWriter::PresetFileWriter(const char* path) {
  if (!path || strlen(path) + sizeof kPartSuffix > sizeof partPath_) return;
  snprintf(path_, sizeof path_, "%s", path);
  snprintf(tempPath_, sizeof tempPath_, "%s%s", path, kTempSuffix);
  snprintf(partPath_, sizeof partPath_, "%s%s", path, kPartSuffix);
}

PresetFileWriter::~PresetFileWriter() {
  if (partSections_) {
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, partPath_);
    DeleteFileA(partPath_);
  }
  if (started_ && !committed_) {
    if (!tempReleased_) WritePrivateProfileStringA(nullptr, nullptr, nullptr, tempPath_);
    DeleteFileA(tempPath_);
  }
  HeapFree(GetProcessHeap(), 0, oldSections_);
}

bool PresetFileWriter::Fail(DWORD error) {
  if (error_ == ERROR_SUCCESS) error_ = error ? error : ERROR_WRITE_FAULT;
  return false;
}

bool PresetFileWriter::Begin(bool removeNumbered) {
  if (!path_[0]) return Fail(ERROR_FILENAME_EXCED_RANGE);
  started_ = true;
  // Temporary files left by a save that was cut short.
  const char* const stale[] = {partPath_, tempPath_};
  for (const char* file : stale)
    if (!DeleteFileA(file) && GetLastError() != ERROR_FILE_NOT_FOUND)
      return Fail(LastErrorOr(ERROR_ACCESS_DENIED));

  HANDLE old = CreateFileA(path_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (old == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return Fail(error);
    fresh_ = true;  // no file yet: start empty
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(old, &info)) {
    DWORD error = LastErrorOr(ERROR_READ_FAULT);
    CloseHandle(old);
    return Fail(error);
  }
  // Moving over a read-only file may succeed where writing it would not.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) || info.nFileSizeHigh ||
      info.nFileSizeLow > kLargestOldFile) {
    CloseHandle(old);
    return Fail(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY ? ERROR_ACCESS_DENIED
                                                                : ERROR_FILE_TOO_LARGE);
  }
  DWORD size = info.nFileSizeLow, got = 0;
  char* bytes = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size ? size : 1));
  bool read = bytes && ReadFile(old, bytes, size, &got, nullptr) && got == size;
  DWORD readError =
      read ? ERROR_SUCCESS : LastErrorOr(bytes ? ERROR_READ_FAULT : ERROR_OUTOFMEMORY);
  CloseHandle(old);
  bool ok = read;
  if (!read)
    Fail(readError);
  else if (removeNumbered && IsFullSaveLayout(bytes, size))
    fresh_ = true;
  else
    ok = CopyOldFile(bytes, size);
  HeapFree(GetProcessHeap(), 0, bytes);
  if (!ok || !oldSections_) return ok;
  return !removeNumbered || RemoveNumberedSections();
}

// The temporary file starts as the old file's bytes, and the sections it holds
// are noted: those are written key by key, as into the file itself.
bool PresetFileWriter::CopyOldFile(const char* bytes, DWORD size) {
  HANDLE temp =
      CreateFileA(tempPath_, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (temp == INVALID_HANDLE_VALUE) return Fail(GetLastError());
  DWORD written = 0;
  bool ok = WriteFile(temp, bytes, size, &written, nullptr) && written == size;
  DWORD error = ok ? ERROR_SUCCESS : LastErrorOr(ERROR_WRITE_FAULT);
  CloseHandle(temp);
  if (!ok) return Fail(error);

  for (DWORD capacity = 4096; capacity <= kLargestOldFile; capacity *= 4) {
    char* names = static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, capacity));
    if (!names) return Fail(ERROR_OUTOFMEMORY);
    DWORD length = GetPrivateProfileSectionNamesA(names, capacity, tempPath_);
    if (length < capacity - 2) {
      oldSections_ = names;
      return true;
    }
    HeapFree(GetProcessHeap(), 0, names);
  }
  return Fail(ERROR_FILE_TOO_LARGE);
}

bool PresetFileWriter::SectionExists(const char* section) const {
  if (!oldSections_) return false;
  for (const char* name = oldSections_; *name; name += strlen(name) + 1)
    if (_stricmp(name, section) == 0) return true;
  return false;
}

// Preset1, Preset2, ... up to the first section without Version; sections after
// a gap in the numbering stay.
bool PresetFileWriter::RemoveNumberedSections() {
  for (int n = 1; n > 0; ++n) {
    char section[32], version[100];
    snprintf(section, sizeof section, "Preset%d", n);
    GetPrivateProfileStringA(section, "Version", kNotFound, version, sizeof version, tempPath_);
    if (strcmp(version, kNotFound) == 0) break;
    if (!WritePrivateProfileStringA(section, nullptr, nullptr, tempPath_))
      return Fail(LastErrorOr(ERROR_WRITE_FAULT));
    // Gone from the file: a record written there now starts a new section.
    for (char* name = oldSections_; *name; name += strlen(name) + 1)
      if (_stricmp(name, section) == 0) {
        name[0] = '\x01';  // never a section name we write
        break;
      }
  }
  return true;
}

bool PresetFileWriter::WriteKey(const char* file, const char* section, const char* key,
                                const char* value) {
  if (WritePrivateProfileStringA(section, key, value, file)) return true;
  return Fail(LastErrorOr(ERROR_WRITE_FAULT));
}

bool PresetFileWriter::WriteWholeSection(const char* file, const char* section,
                                         const char* const* keys, const char* const* values,
                                         int count) {
  if (SectionExists(section) || !WritesAsOneSection(values, count)) {
    for (int i = 0; i < count; ++i)
      if (!WriteKey(file, section, keys[i], values[i])) return false;
    return true;
  }
  size_t size = 1;
  for (int i = 0; i < count; ++i) size += strlen(keys[i]) + 1 + strlen(values[i]) + 1;
  char* text = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size));
  if (!text) return Fail(ERROR_OUTOFMEMORY);
  char* at = text;
  for (int i = 0; i < count; ++i) {
    size_t keyLength = strlen(keys[i]), valueLength = strlen(values[i]);
    memcpy(at, keys[i], keyLength);
    at[keyLength] = '=';
    memcpy(at + keyLength + 1, values[i], valueLength + 1);
    at += keyLength + 1 + valueLength + 1;
  }
  *at = '\0';
  BOOL written = WritePrivateProfileSectionA(section, text, file);
  DWORD error = written ? ERROR_SUCCESS : LastErrorOr(ERROR_WRITE_FAULT);
  HeapFree(GetProcessHeap(), 0, text);
  return written ? true : Fail(error);
}

bool PresetFileWriter::WritePluginSection(const char* pluginName, const char* identifier,
                                          bool full) {
  static const char* const kKeys[] = {"PluginName", "CLSID", "DefaultPreset"};
  const char* values[] = {pluginName ? pluginName : "", identifier ? identifier : "", "1"};
  return WriteWholeSection(tempPath_, "Plug-in", kKeys, values, full ? 3 : 2);
}

bool PresetFileWriter::WriteRecord(int n, const PresetRecord& record) {
  static const char* const kKeys[] = {"Version", "Name", "Bank", "Data"};
  char section[32], version[16];
  snprintf(section, sizeof section, "Preset%d", n);
  snprintf(version, sizeof version, "%d", record.version);
  // Never a null value: that would delete the key and end the list on reading.
  const char* values[] = {version, record.name, record.bank, record.Data()};
  if (!fresh_) return WriteWholeSection(tempPath_, section, kKeys, values, 4);
  ++partSections_;
  if (!WriteWholeSection(partPath_, section, kKeys, values, 4)) return false;
  return partSections_ < kPartSections || AppendPart();
}

// Into a file that started empty, new sections go one after the other in the
// profile functions' layout, so a file of them written alone is the same bytes
// as that part of the whole: each part is written apart and added to the end.
bool PresetFileWriter::AppendPart() {
  if (!partSections_) return true;
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, partPath_);
  if (!tempReleased_) {
    // From here on the temporary file grows only by the parts.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, tempPath_);
    tempReleased_ = true;
  }
  HANDLE part = CreateFileA(partPath_, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (part == INVALID_HANDLE_VALUE) return Fail(GetLastError());
  DWORD size = GetFileSize(part, nullptr), got = 0;
  char* bytes = size == INVALID_FILE_SIZE
                    ? nullptr
                    : static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size ? size : 1));
  bool read = bytes && ReadFile(part, bytes, size, &got, nullptr) && got == size;
  DWORD error = read ? ERROR_SUCCESS : LastErrorOr(bytes ? ERROR_READ_FAULT : ERROR_OUTOFMEMORY);
  CloseHandle(part);
  if (read) {
    HANDLE temp = CreateFileA(tempPath_, FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    read = temp != INVALID_HANDLE_VALUE && WriteFile(temp, bytes, size, &written, nullptr) &&
           written == size;
    if (!read) error = LastErrorOr(ERROR_WRITE_FAULT);
    if (temp != INVALID_HANDLE_VALUE) CloseHandle(temp);
  }
  HeapFree(GetProcessHeap(), 0, bytes);
  if (!read) return Fail(error);
  if (!DeleteFileA(partPath_)) return Fail(LastErrorOr(ERROR_ACCESS_DENIED));
  partSections_ = 0;
  return true;
}

bool PresetFileWriter::Commit() {
  if (!started_ || error_ != ERROR_SUCCESS || !AppendPart()) return Fail(ERROR_WRITE_FAULT);
  // Writes out and forgets the profile functions' copy of the temporary file.
  if (!tempReleased_) WritePrivateProfileStringA(nullptr, nullptr, nullptr, tempPath_);
  tempReleased_ = true;
  HANDLE temp = CreateFileA(tempPath_, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (temp == INVALID_HANDLE_VALUE) return Fail(GetLastError());
  bool flushed = FlushFileBuffers(temp) != FALSE;
  DWORD error = flushed ? ERROR_SUCCESS : LastErrorOr(ERROR_WRITE_FAULT);
  CloseHandle(temp);
  if (!flushed) return Fail(error);
  if (!MoveFileExA(tempPath_, path_, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return Fail(LastErrorOr(ERROR_WRITE_FAULT));
  committed_ = true;
  return true;
}
