/*
 * Gives the preset tests a scratch folder, raw and profile-style access to the files in it, and
 * ways to fill a store and catch its messages. A test usually makes a TempFolder, writes or saves
 * a file under it, then checks the result as bytes or through the Windows profile functions. Raw
 * access shows exact line ends and leftovers, which the profile functions hide. The folder goes
 * away with its object, so paths from it must not be used after that.
 */
#include "tests/presets/PresetTestSupport.h"

#include <stdio.h>

const char kOwnIdentifier[] = "SOFTWARE\\Classes\\CLSID\\{B654CD80-1CD2-4E70-8FB9-017CCC52ED68}";
const char kAlternateIdentifier[] =
    "SOFTWARE\\Classes\\CLSID\\{F5695740-C0D9-45A2-A0C7-A75DB27D176F}";

// The counter keeps names apart when one process makes two folders within the same tick.
// GetTempPathA ends its result with a backslash, so the format adds none.
TempFolder::TempFolder() {
  static LONG counter = 0;
  char base[MAX_PATH];
  GetTempPathA(sizeof base, base);
  char name[MAX_PATH];
  snprintf(name, sizeof name, "%skvpresets-%lu-%lu-%ld", base, GetCurrentProcessId(),
           GetTickCount(), InterlockedIncrement(&counter));
  CreateDirectoryA(name, nullptr);
  path_ = name;
}

// Only plain files directly in the folder are deleted. A test that makes a subfolder or sets a
// file read-only must undo that first, or the folder stays.
TempFolder::~TempFolder() {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path_ + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        DeleteFileA(File(found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    // The search must be closed before the folder is removed, since its open handle would hold the
    // folder.
    FindClose(search);
  }
  RemoveDirectoryA(path_.c_str());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// A missing file and an empty one both give an empty string; FileExists tells them apart.
std::string ReadBytes(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string bytes(GetFileSize(file, nullptr), '\0');
  DWORD got = 0;
  if (!bytes.empty()) ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(file);
  bytes.resize(got);
  return bytes;
}

// True for a folder as well as for a file.
bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> SectionNames(const std::string& path) {
  std::vector<char> buffer(65536);
  DWORD length = GetPrivateProfileSectionNamesA(buffer.data(), static_cast<DWORD>(buffer.size()),
                                                path.c_str());
  std::vector<std::string> names;
  // The names lie end to end, each closed by a null, with an extra null after the last. For
  // "Plug-in" and "Preset1" the index goes 0, 8, 16 and stops there.
  for (DWORD i = 0; i < length && buffer[i];) {
    names.emplace_back(&buffer[i]);
    i += static_cast<DWORD>(names.back().size()) + 1;
  }
  return names;
}

// The default text separates an absent key from one with an empty value.
std::string ProfileValue(const std::string& path, const char* section, const char* key) {
  char value[8192];
  GetPrivateProfileStringA(section, key, "<missing>", value, sizeof value, path.c_str());
  return value;
}

// A static function fits the store's callback; context is the recorder given at construction,
// which must therefore outlive the store's last message.
int MessageRecorder::Record(void* context, HWND owner, const char* text, const char* caption,
                            UINT flags) {
  MessageRecorder* self = static_cast<MessageRecorder*>(context);
  self->messages.push_back({owner, text, caption, flags});
  if (self->answers.empty()) return IDOK;
  int answer = self->answers.front();
  self->answers.pop_front();
  return answer;
}

PresetRecord* AddPreset(PresetStore& store, const char* name, const char* bank, const char* data,
                        int version) {
  PresetRecord* record = PresetRecord::Create(version, name, bank);
  record->SetData(data);
  record->id = store.NextPresetId();
  store.Presets().Append(record);
  return record;
}

// Input must not hold "\r\n" already, as the '\r' is copied and another one added.
std::string Crlf(const std::string& lines) {
  std::string out;
  for (char c : lines) {
    if (c == '\n')
      out += "\r\n";
    else
      out += c;
  }
  return out;
}
