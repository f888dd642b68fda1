// Shared pieces of the preset tests: a temporary folder in the Wine prefix, raw
// file access for hand-made INI files, a recorder for the store's messages, and records
// added by hand.
#pragma once
#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "presets/PresetStore.h"

class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  const std::string& Path() const { return path_; }
  // A full path for a file of the folder.
  std::string File(const std::string& name) const { return path_ + "\\" + name; }

private:
  std::string path_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
bool FileExists(const std::string& path);
// The section names of an INI file, in file order.
std::vector<std::string> SectionNames(const std::string& path);
std::string ProfileValue(const std::string& path, const char* section, const char* key);

// "SOFTWARE\Classes\CLSID\{...}" written out by hand for the two fixed classes.
extern const char kOwnIdentifier[];
extern const char kAlternateIdentifier[];

struct RecordedMessage {
  HWND owner;
  std::string text;
  std::string caption;
  UINT flags;
};

class MessageRecorder {
public:
  explicit MessageRecorder(PresetStore& store) { store.SetMessageFunction(&Record, this); }
  std::vector<RecordedMessage> messages;
  std::deque<int> answers;  // given in turn; IDOK once they run out

private:
  static int Record(void* context, HWND owner, const char* text, const char* caption, UINT flags);
};

// A new record appended to the store's list with the next free id.
PresetRecord* AddPreset(PresetStore& store, const char* name, const char* bank, const char* data,
                        int version = 3);

// An INI text with CRLF line ends from lines joined by '\n'.
std::string Crlf(const std::string& lines);
