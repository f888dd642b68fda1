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
// Runs of other programs' sections at least this long are set aside during a save.
const DWORD kSetAsideBytes = 16u << 10;
const char kKeptSuffix[] = ".tmp.kept";
const char kKeptMark[] = "~kvWahwahDX-kept-";       // placeholder sections: "[~kvWahwahDX-kept-N~]"
const char kProbeSection[] = "~kvWahwahDX-probe~";  // makes the profile functions rewrite a file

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

bool ContainsText(const char* bytes, DWORD size, const char* text) {
  const size_t n = strlen(text);
  for (DWORD at = 0; at + n <= size; ++at)
    if (bytes[at] == text[0] && memcmp(bytes + at, text, n) == 0) return true;
  return false;
}

bool ContainsNoCase(const char* text, size_t length, const char* lowerWord) {
  const size_t n = strlen(lowerWord);
  for (size_t at = 0; at + n <= length; ++at)
    if (_strnicmp(text + at, lowerWord, n) == 0) return true;
  return false;
}

// A line that starts a section at its first column: "[", then "]" later on the line.
bool IsHeaderLine(const char* line, size_t length) {
  return length > 1 && line[0] == '[' && memchr(line + 1, ']', length - 1) != nullptr;
}

// True when the section that starts at line (up to end) is certainly not one a save
// touches: its header names neither a preset nor the Plug-in section, no other of its
// lines could start a section, and it holds no NUL and no lone carriage return (which
// the profile functions might take as a line end).
bool IsForeignSectionBody(const char* line, const char* end) {
  for (const char* p = line; p < end; ++p) {
    if (*p == '\0' || (*p == '\r' && (p + 1 == end || p[1] != '\n'))) return false;
    if (*p == '\n' && p + 1 < end && p != line) {
      const char* next = p + 1;
      while (next < end && (*next == ' ' || *next == '\t')) ++next;
      if (next < end && *next == '[') return false;
    }
  }
  return true;
}

bool IsForeignSection(const char* line, const char* end) {
  const char* lineEnd = static_cast<const char*>(memchr(line, '\n', end - line));
  const size_t headerLength = (lineEnd ? lineEnd : end) - line;
  if (ContainsNoCase(line, headerLength, "preset") || ContainsNoCase(line, headerLength, "plug"))
    return false;
  return IsForeignSectionBody(line, end);
}

DWORD LastErrorOr(DWORD fallback) {
  DWORD error = GetLastError();
  return error ? error : fallback;
}

// The first size bytes of an open file, in a block from the process heap that the caller
// frees; nullptr with *error set where they cannot be read (a size of INVALID_FILE_SIZE
// cannot be).
char* ReadBytes(HANDLE file, DWORD size, DWORD* error) {
  char* bytes = size == INVALID_FILE_SIZE
                    ? nullptr
                    : static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size ? size : 1));
  DWORD got = 0;
  if (bytes && ReadFile(file, bytes, size, &got, nullptr) && got == size) return bytes;
  *error = LastErrorOr(bytes ? ERROR_READ_FAULT : ERROR_OUTOFMEMORY);
  HeapFree(GetProcessHeap(), 0, bytes);
  return nullptr;
}

// The whole of the file at path, as ReadBytes gives it; nullptr with *error set where it
// cannot be opened or read.
char* ReadWholeFile(const char* path, DWORD* size, DWORD* error) {
  HANDLE file =
      CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return nullptr;
  }
  *size = GetFileSize(file, nullptr);
  char* bytes = ReadBytes(file, *size, error);
  CloseHandle(file);
  return bytes;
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
  HeapFree(GetProcessHeap(), 0, oldBytes_);
  HeapFree(GetProcessHeap(), 0, kept_);
  HeapFree(GetProcessHeap(), 0, work_);
}

bool PresetFileWriter::Fail(DWORD error) {
  if (error_ == ERROR_SUCCESS) error_ = error ? error : ERROR_WRITE_FAULT;
  return false;
}

bool PresetFileWriter::Begin(bool removeNumbered) {
  if (!path_[0]) return Fail(ERROR_FILENAME_EXCED_RANGE);
  started_ = true;
  // Temporary files left by a save that was cut short.
  char keptPath[MAX_PATH + sizeof kKeptSuffix];
  snprintf(keptPath, sizeof keptPath, "%s%s", path_, kKeptSuffix);
  const char* const stale[] = {partPath_, tempPath_, keptPath};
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
  const DWORD size = info.nFileSizeLow;
  DWORD readError = ERROR_SUCCESS;
  char* bytes = ReadBytes(old, size, &readError);
  const bool read = bytes != nullptr;
  CloseHandle(old);
  bool ok = read;
  if (!read)
    Fail(readError);
  else if (removeNumbered && IsFullSaveLayout(bytes, size))
    fresh_ = true;
  else
    ok = CopyOldFile(bytes, size);
  if (kept_) {
    oldBytes_ = bytes;  // the sections set aside go back in from here at Commit
    bytes = nullptr;
  }
  HeapFree(GetProcessHeap(), 0, bytes);
  if (!ok || !oldSections_) return ok;
  return !removeNumbered || RemoveNumberedSections();
}

// The temporary file starts as the old file's bytes, and the sections it holds
// are noted: those are written key by key, as into the file itself.
bool PresetFileWriter::CopyOldFile(const char* bytes, DWORD size) {
  char* working = nullptr;
  DWORD workingSize = size;
  if (!SetAsideForeignSections(bytes, size, &working, &workingSize)) return false;
  HANDLE temp =
      CreateFileA(tempPath_, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (temp == INVALID_HANDLE_VALUE) {
    HeapFree(GetProcessHeap(), 0, working);
    return Fail(GetLastError());
  }
  DWORD written = 0;
  const char* copy = working ? working : bytes;
  bool ok = WriteFile(temp, copy, workingSize, &written, nullptr) && written == workingSize;
  DWORD error = ok ? ERROR_SUCCESS : LastErrorOr(ERROR_WRITE_FAULT);
  if (ok) {
    // Dated back, so that the profile functions keep what they read of it instead of
    // reading it again for every call (they do for a file written just now).
    FILETIME old;
    GetSystemTimeAsFileTime(&old);
    ULARGE_INTEGER t = {{old.dwLowDateTime, old.dwHighDateTime}};
    t.QuadPart -= 3600ull * 10000000ull;
    old.dwLowDateTime = t.LowPart;
    old.dwHighDateTime = t.HighPart;
    SetFileTime(temp, nullptr, nullptr, &old);
  }
  CloseHandle(temp);
  if (ok) {
    // The copy's bytes, for the removal of the numbered sections.
    work_ = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, workingSize ? workingSize : 1));
    if (work_) {
      memcpy(work_, copy, workingSize);
      workSize_ = workingSize;
    }
  }
  HeapFree(GetProcessHeap(), 0, working);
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

// Each profile call parses and rewrites its whole file, so long sections of other
// programs make every one of a save's hundreds of calls slow. Runs of such sections
// that no call of the save can touch go into the temporary file as one empty
// placeholder section each, "[~kvWahwahDX-kept-N~]" and a bare line feed, and come
// back in its place at Commit: as they were when the profile functions never
// rewrote the file (the placeholder still ends in a bare line feed), else as the
// profile functions write them (their own line end). *working is null when nothing
// was set aside.
bool PresetFileWriter::SetAsideForeignSections(const char* bytes, DWORD size, char** working,
                                               DWORD* workingSize) {
  *working = nullptr;
  *workingSize = size;
  if (size < kSetAsideBytes || ContainsText(bytes, size, kKeptMark) ||
      ContainsText(bytes, size, kProbeSection))
    return true;
  // A byte-order mark decides how the profile functions read the whole file.
  const unsigned char* u = reinterpret_cast<const unsigned char*>(bytes);
  if ((size >= 2 && ((u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF))) ||
      (size >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF))
    return true;

  // Section starts, in order; then runs of foreign sections long enough to set aside.
  const char* end = bytes + size;
  int capacity = 64, count = 0;
  KeptRun* runs = static_cast<KeptRun*>(HeapAlloc(GetProcessHeap(), 0, capacity * sizeof(KeptRun)));
  if (!runs) return Fail(ERROR_OUTOFMEMORY);
  DWORD runStart = 0, runEnd = 0;
  bool inRun = false;
  auto closeRun = [&]() -> bool {
    inRun = false;
    if (runEnd - runStart < kSetAsideBytes) return true;
    if (count == capacity) {
      capacity *= 2;
      void* grown = HeapReAlloc(GetProcessHeap(), 0, runs, capacity * sizeof(KeptRun));
      if (!grown) return false;
      runs = static_cast<KeptRun*>(grown);
    }
    runs[count++] = KeptRun{runStart, runEnd - runStart};
    return true;
  };
  bool ok = true;
  for (const char* line = bytes; ok && line < end;) {
    // The next section start after this one.
    const char* next = line;
    do {
      const char* lf = static_cast<const char*>(memchr(next, '\n', end - next));
      next = lf ? lf + 1 : end;
    } while (
        next < end &&
        !IsHeaderLine(next, static_cast<const char*>(memchr(next, '\n', end - next))
                                ? static_cast<const char*>(memchr(next, '\n', end - next)) - next
                                : end - next));
    const bool foreign = IsHeaderLine(line, next - line) && IsForeignSection(line, next);
    const DWORD from = static_cast<DWORD>(line - bytes), to = static_cast<DWORD>(next - bytes);
    if (foreign && !inRun) {
      inRun = true;
      runStart = from;
    }
    if (foreign) runEnd = to;
    if (!foreign && inRun) ok = closeRun();
    line = next;
  }
  if (ok && inRun) ok = closeRun();
  if (!ok) {
    HeapFree(GetProcessHeap(), 0, runs);
    return Fail(ERROR_OUTOFMEMORY);
  }
  if (count == 0) {
    HeapFree(GetProcessHeap(), 0, runs);
    return true;
  }

  // The working copy: the old bytes with each run replaced by its placeholder. A run
  // at the very end may lack its last line end; the placeholder then starts a line.
  const size_t kMarkBytes = 48;
  char* text = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size + count * kMarkBytes + 2));
  if (!text) {
    HeapFree(GetProcessHeap(), 0, runs);
    return Fail(ERROR_OUTOFMEMORY);
  }
  DWORD at = 0, copied = 0;
  for (int i = 0; i < count; ++i) {
    memcpy(text + at, bytes + copied, runs[i].offset - copied);
    at += runs[i].offset - copied;
    at += static_cast<DWORD>(snprintf(text + at, kMarkBytes, "[%s%d~]\n", kKeptMark, i));
    copied = runs[i].offset + runs[i].size;
  }
  memcpy(text + at, bytes + copied, size - copied);
  at += size - copied;
  kept_ = runs;
  keptCount_ = count;
  *working = text;
  *workingSize = at;
  return true;
}

// What the profile functions make of a run of sections when they rewrite its file.
bool PresetFileWriter::NormalizedRun(const KeptRun& run, char** out, DWORD* outSize) {
  char keptPath[MAX_PATH + sizeof kKeptSuffix];
  snprintf(keptPath, sizeof keptPath, "%s%s", path_, kKeptSuffix);
  *out = nullptr;
  HANDLE file = CreateFileA(keptPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail(GetLastError());
  DWORD written = 0;
  bool ok =
      WriteFile(file, oldBytes_ + run.offset, run.size, &written, nullptr) && written == run.size;
  DWORD error = ok ? ERROR_SUCCESS : LastErrorOr(ERROR_WRITE_FAULT);
  CloseHandle(file);
  // A section added and removed again: the file is rewritten twice, ending as the
  // profile functions write what it held.
  ok = ok && WritePrivateProfileStringA(kProbeSection, "k", "v", keptPath) &&
       WritePrivateProfileStringA(kProbeSection, nullptr, nullptr, keptPath);
  if (!ok && error == ERROR_SUCCESS) error = LastErrorOr(ERROR_WRITE_FAULT);
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, keptPath);
  if (ok) {
    file = CreateFileA(keptPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    DWORD size = file == INVALID_HANDLE_VALUE ? INVALID_FILE_SIZE : GetFileSize(file, nullptr);
    char* bytes = ReadBytes(file, size, &error);
    ok = bytes != nullptr;
    if (ok) {
      *out = bytes;
      *outSize = size;
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  DeleteFileA(keptPath);
  return ok ? true : Fail(error);
}

// Puts the runs set aside back into the temporary file, each in its placeholder's place.
bool PresetFileWriter::RestoreSetAside() {
  DWORD size = 0, error = ERROR_SUCCESS;
  char* bytes = ReadWholeFile(tempPath_, &size, &error);
  if (!bytes) return Fail(error);
  bool ok = true;
  HANDLE temp = CreateFileA(tempPath_, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (temp == INVALID_HANDLE_VALUE) {
    HeapFree(GetProcessHeap(), 0, bytes);
    return Fail(GetLastError());
  }
  auto put = [&](const char* data, DWORD length) {
    DWORD written = 0;
    if (ok && !(WriteFile(temp, data, length, &written, nullptr) && written == length)) {
      ok = false;
      error = LastErrorOr(ERROR_WRITE_FAULT);
    }
  };
  DWORD at = 0;
  for (int i = 0; ok && i < keptCount_; ++i) {
    char mark[48];
    const int markLength = snprintf(mark, sizeof mark, "[%s%d~]", kKeptMark, i);
    DWORD found = at;
    while (found + markLength <= size && memcmp(bytes + found, mark, markLength) != 0) ++found;
    if (found + markLength > size) {
      ok = false;
      error = ERROR_INVALID_DATA;  // the profile functions dropped a placeholder
      break;
    }
    DWORD after = found + markLength;
    const bool rewritten = after + 1 < size && bytes[after] == '\r' && bytes[after + 1] == '\n';
    after += rewritten ? 2 : (after < size && bytes[after] == '\n' ? 1 : 0);
    put(bytes + at, found - at);
    if (rewritten) {
      char* normal = nullptr;
      DWORD normalSize = 0;
      if (ok && !NormalizedRun(kept_[i], &normal, &normalSize)) {
        ok = false;
        error = error_;
      }
      if (normal) put(normal, normalSize);
      HeapFree(GetProcessHeap(), 0, normal);
    } else {
      put(oldBytes_ + kept_[i].offset, kept_[i].size);
    }
    at = after;
  }
  put(bytes + at, size - at);
  CloseHandle(temp);
  HeapFree(GetProcessHeap(), 0, bytes);
  return ok ? true : Fail(error);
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
  // How far the removal goes: reads only, on the copy as the profile functions see it.
  int last = 0;
  for (int n = 1; n > 0; ++n) {
    char section[32], version[100];
    snprintf(section, sizeof section, "Preset%d", n);
    GetPrivateProfileStringA(section, "Version", kNotFound, version, sizeof version, tempPath_);
    if (strcmp(version, kNotFound) == 0) break;
    last = n;
  }
  if (last == 0) return true;
  // Sections certain to be removed leave the copy at once, in one rewrite; each
  // profile call would parse and rewrite the whole file.
  bool* dropped = static_cast<bool*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, last + 1));
  if (!dropped) return Fail(ERROR_OUTOFMEMORY);
  bool anyDropped = DropRemovedSections(last, dropped);
  if (error_ != ERROR_SUCCESS) {
    HeapFree(GetProcessHeap(), 0, dropped);
    return false;
  }
  bool rewritten = false;
  for (int n = 1; n <= last; ++n) {
    char section[32];
    snprintf(section, sizeof section, "Preset%d", n);
    if (!dropped[n]) {
      if (!WritePrivateProfileStringA(section, nullptr, nullptr, tempPath_)) {
        HeapFree(GetProcessHeap(), 0, dropped);
        return Fail(LastErrorOr(ERROR_WRITE_FAULT));
      }
      rewritten = true;
    }
    // Gone from the file: a record written there now starts a new section.
    for (char* name = oldSections_; *name; name += strlen(name) + 1)
      if (_stricmp(name, section) == 0) {
        name[0] = '\x01';  // never a section name we write
        break;
      }
  }
  HeapFree(GetProcessHeap(), 0, dropped);
  // The first removal rewrites the whole file in the profile functions' layout; when
  // no call removed anything, a section added and removed again does the same.
  if (anyDropped && !rewritten &&
      !(WritePrivateProfileStringA(kProbeSection, "k", "v", tempPath_) &&
        WritePrivateProfileStringA(kProbeSection, nullptr, nullptr, tempPath_)))
    return Fail(LastErrorOr(ERROR_WRITE_FAULT));
  return true;
}

namespace {

// The name in a line that may start a section ("[", blanks, name, blanks, "]"),
// lower-cased into out; false when the line does not start with "[" after blanks.
bool SectionNameOf(const char* line, const char* end, char* out, size_t size) {
  while (line < end && (*line == ' ' || *line == '\t')) ++line;
  if (line == end || *line != '[') return false;
  ++line;
  while (line < end && (*line == ' ' || *line == '\t')) ++line;
  size_t n = 0;
  while (line < end && *line != ']' && *line != '\n' && *line != '\r' && n + 1 < size) {
    char c = *line++;
    out[n++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  while (n > 0 && (out[n - 1] == ' ' || out[n - 1] == '\t')) --n;
  out[n] = '\0';
  return true;
}

// n of "preset<n>" (decimal, no leading zero, 1..limit), else 0.
int PresetNumberOf(const char* name, int limit) {
  if (strncmp(name, "preset", 6) != 0 || name[6] < '1' || name[6] > '9') return 0;
  long n = 0;
  for (const char* p = name + 6; *p; ++p) {
    if (*p < '0' || *p > '9' || n > limit) return 0;
    n = n * 10 + (*p - '0');
  }
  return n <= limit ? static_cast<int>(n) : 0;
}

}  // namespace

// Removes from the copy, in one rewrite, each section Preset1..Preset<last> that is
// plainly one section: its header "[Preset<n>]" alone on its first line, the only
// line of the whole file that names it, none of its other lines able to start a
// section, no NUL and no lone carriage return. dropped[n] tells which went.
bool PresetFileWriter::DropRemovedSections(int last, bool* dropped) {
  if (!work_) return false;
  const char* end = work_ + workSize_;
  int* named =
      static_cast<int*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, (last + 1) * sizeof(int)));
  if (!named) return Fail(ERROR_OUTOFMEMORY);
  char name[64];
  for (const char* line = work_; line < end;) {
    const char* lf = static_cast<const char*>(memchr(line, '\n', end - line));
    const char* next = lf ? lf + 1 : end;
    if (SectionNameOf(line, next, name, sizeof name))
      if (int n = PresetNumberOf(name, last)) ++named[n];
    line = next;
  }
  // Keep every byte but those of the sections that go.
  char* kept = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, workSize_ ? workSize_ : 1));
  if (!kept) {
    HeapFree(GetProcessHeap(), 0, named);
    return Fail(ERROR_OUTOFMEMORY);
  }
  DWORD keptSize = 0;
  bool any = false;
  for (const char* line = work_; line < end;) {
    // The section (or the text before the first one) that starts here.
    const char* next = line;
    do {
      const char* lf = static_cast<const char*>(memchr(next, '\n', end - next));
      next = lf ? lf + 1 : end;
    } while (next < end && next[0] != '[');
    const char* lf = static_cast<const char*>(memchr(line, '\n', next - line));
    const size_t headerLength = (lf ? lf : next) - line;
    int n = 0;
    if (line[0] == '[' && SectionNameOf(line, next, name, sizeof name))
      n = PresetNumberOf(name, last);
    bool drop = false;
    if (n && named[n] == 1) {
      char exact[32];
      const int length = snprintf(exact, sizeof exact, "[Preset%d]", n);
      const size_t bare =
          headerLength > 0 && line[headerLength - 1] == '\r' ? headerLength - 1 : headerLength;
      // The section must end where another certainly starts (or at the end).
      const char* nextLf =
          next < end ? static_cast<const char*>(memchr(next, '\n', end - next)) : nullptr;
      const bool endsClean = next == end || IsHeaderLine(next, (nextLf ? nextLf : end) - next);
      drop = bare == static_cast<size_t>(length) && memcmp(line, exact, bare) == 0 && endsClean &&
             IsForeignSectionBody(line, next);
    }
    if (drop) {
      dropped[n] = any = true;
    } else {
      memcpy(kept + keptSize, line, next - line);
      keptSize += static_cast<DWORD>(next - line);
    }
    line = next;
  }
  HeapFree(GetProcessHeap(), 0, named);
  bool ok = true;
  if (any) {
    // The profile functions forget what they read of the copy, which is then replaced.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, tempPath_);
    HANDLE temp = CreateFileA(tempPath_, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    ok = temp != INVALID_HANDLE_VALUE && WriteFile(temp, kept, keptSize, &written, nullptr) &&
         written == keptSize;
    DWORD error = ok ? ERROR_SUCCESS : LastErrorOr(ERROR_WRITE_FAULT);
    if (temp != INVALID_HANDLE_VALUE) CloseHandle(temp);
    if (!ok) Fail(error);
  }
  HeapFree(GetProcessHeap(), 0, kept);
  return ok && any;
}

bool PresetFileWriter::WriteKey(const char* file, const char* section, const char* key,
                                const char* value) {
  if (file == tempPath_) tempReleased_ = false;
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
  if (file == tempPath_) tempReleased_ = false;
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
  if (!fresh_) {
    // Into a copied file, a new section goes to the end. The first one is written
    // there by the profile functions, which rewrite the file in their own layout;
    // from then on new sections go in parts, as into a file that started empty.
    if (SectionExists(section) || !appendedOne_) {
      if (!SectionExists(section)) appendedOne_ = true;
      return WriteWholeSection(tempPath_, section, kKeys, values, 4);
    }
  }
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
  DWORD size = 0, error = ERROR_SUCCESS;
  char* bytes = ReadWholeFile(partPath_, &size, &error);
  bool read = bytes != nullptr;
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
  if (keptCount_ && !RestoreSetAside()) return false;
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
