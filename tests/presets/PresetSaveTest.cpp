// Saving and exporting: the bytes written, what is left when a save fails or is
// cut short, and the message the user gets.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "presets/PresetStore.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/presets/SaveCases.h"

namespace {

std::string Golden(const char* name) {
  HMODULE self = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(self, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!found) return "<no golden file " + std::string(name) + ">";
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(self, found)));
  return std::string(bytes, SizeofResource(self, found));
}

// One store per case, all on the same file name: each save starts from the
// case's own file, never from what the profile functions kept of the last one.
TEST(PresetSaveTest, WritesTheBytesOfTheKeyByKeySave) {
  TempFolder folder;
  const std::string path = folder.File(KV_PRESET_FILE_NAME);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kSaveCaseCount; ++i) {
      const SaveCase& saveCase = kSaveCases[i];
      PresetStore store(nullptr, nullptr, KV_PRESET_PLUGIN_NAME);
      MessageRecorder recorder(store);
      RunSaveCase(saveCase, store, path);
      const std::string expected = Golden(saveCase.name);
      const std::string written = ReadBytes(path);
      EXPECT_EQ(expected.size(), written.size()) << saveCase.name;
      EXPECT_TRUE(expected == written) << saveCase.name << ":\n" << written.substr(0, 2000);
      EXPECT_TRUE(recorder.messages.empty()) << saveCase.name;
      EXPECT_FALSE(FileExists(path + ".tmp") || FileExists(path + ".tmp.part")) << saveCase.name;
    }
  }
}

}  // namespace

namespace {

std::string ChildProgram() {
  char self[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  std::string path(self, length);
  return path.substr(0, path.find_last_of('\\') + 1) + "preset_save_child.exe";
}

int LoadedCount(const std::string& path) {
  PresetStore store(nullptr, nullptr, KV_PRESET_PLUGIN_NAME);
  MessageRecorder recorder(store);
  store.LoadPresetFileFrom(kOwnIdentifier, path.c_str());
  return store.Presets().Count();
}

class SaveChild {
public:
  // Starts the child on path and waits until its save begins.
  SaveChild(const std::string& path, int count) {
    char event[64];
    snprintf(event, sizeof event, "kvPresetSaveChild-%lu-%lu", GetCurrentProcessId(),
             GetTickCount());
    started_ = CreateEventA(nullptr, TRUE, FALSE, event);
    std::string command =
        "\"" + ChildProgram() + "\" \"" + path + "\" " + std::to_string(count) + " " + event;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    running_ = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process_) != FALSE;
    HANDLE waits[] = {started_, process_.hProcess};
    running_ = running_ && WaitForMultipleObjects(2, waits, FALSE, 20000) == WAIT_OBJECT_0;
    startedAt_ = GetTickCount();
  }
  ~SaveChild() {
    if (process_.hProcess) {
      TerminateProcess(process_.hProcess, 9);
      WaitForSingleObject(process_.hProcess, 20000);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    CloseHandle(started_);
  }
  bool Running() const { return running_; }
  // The exit code once it ends by itself (bounded), and how long its save took.
  DWORD Finish(DWORD* savedMs) {
    DWORD code = 99;
    if (WaitForSingleObject(process_.hProcess, 60000) == WAIT_OBJECT_0)
      GetExitCodeProcess(process_.hProcess, &code);
    *savedMs = GetTickCount() - startedAt_;
    return code;
  }
  void KillAfter(DWORD ms) {
    Sleep(ms);
    TerminateProcess(process_.hProcess, 9);
    WaitForSingleObject(process_.hProcess, 20000);
  }

private:
  HANDLE started_ = nullptr;
  PROCESS_INFORMATION process_ = {};
  bool running_ = false;
  DWORD startedAt_ = 0;
};

// The old list is longer at its start and shorter in all than the new one, so
// any mix of the two, or a new list cut short, shows.
TEST(PresetSaveTest, ASaveEndedAtAnyMomentLeavesTheOldFileOrTheNewOne) {
  const int kOld = 100, kNew = 250, kKills = 6;
  TempFolder folder;
  const std::string path = folder.File(KV_PRESET_FILE_NAME);
  {
    PresetStore store(nullptr, nullptr, KV_PRESET_PLUGIN_NAME);
    for (int n = 0; n < kOld; ++n) AddPreset(store, ("old " + std::to_string(n)).c_str(), "", "1");
    ASSERT_TRUE(store.SavePresetFile(kOwnIdentifier, path.c_str()));
  }
  const std::string oldBytes = ReadBytes(path);
  const std::string newPath = folder.File("new.ini");
  DWORD saveMs = 0;
  {
    SaveChild child(newPath, kNew);
    ASSERT_TRUE(child.Running());
    ASSERT_EQ(0u, child.Finish(&saveMs));
  }
  const std::string newBytes = ReadBytes(newPath);
  ASSERT_EQ(kNew, LoadedCount(newPath));

  // The kill moments come from a fixed seed (KV_SAVE_KILL_SEED gives another), as
  // fractions of the measured save, so a failure repeats with the figures it prints.
  const char* seedText = getenv("KV_SAVE_KILL_SEED");
  const unsigned seed = seedText ? static_cast<unsigned>(atoi(seedText)) : 1u;
  SCOPED_TRACE("KV_SAVE_KILL_SEED=" + std::to_string(seed) + ", a whole save took " +
               std::to_string(saveMs) + " ms");
  srand(seed);
  int keptOld = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    WriteBytes(path, oldBytes);
    // Now and then after the end, so that both outcomes are seen.
    const DWORD after = saveMs * static_cast<DWORD>(rand() % 1001) / 800;
    SaveChild child(path, kNew);
    ASSERT_TRUE(child.Running());
    child.KillAfter(after);
    const std::string left = ReadBytes(path);
    const bool isOld = left == oldBytes;
    EXPECT_TRUE(isOld || left == newBytes)
        << "kill " << kill << ", after " << after << " ms: " << left.size() << " bytes";
    EXPECT_EQ(isOld ? kOld : kNew, LoadedCount(path)) << "killed after " << after << " ms";
    keptOld += isOld;
  }
  // The next save clears what a killed one left beside the file.
  PresetStore store(nullptr, nullptr, KV_PRESET_PLUGIN_NAME);
  AddPreset(store, "last", "", "1");
  EXPECT_TRUE(store.SavePresetFile(kOwnIdentifier, path.c_str()));
  EXPECT_EQ(1, LoadedCount(path));
  EXPECT_FALSE(FileExists(path + ".tmp") || FileExists(path + ".tmp.part"));
  printf("killed %d saves: %d left the old file, %d the new one\n", kKills, keptOld,
         kKills - keptOld);
}

double NowMs() {
  LARGE_INTEGER frequency, count;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&count);
  return 1000.0 * double(count.QuadPart) / double(frequency.QuadPart);
}

// A file edited by hand, dated an hour back as a file saved long ago is: 300 presets
// with a note each and 700 KB of another program's section among them.
std::string WriteLargeHandFile(const std::string& path) {
  std::string text =
      "; mine\r\n[Plug-in]\r\nPluginName = kv:Wahwah\r\nCLSID = " + std::string(kOwnIdentifier) +
      "\r\n";
  const std::string note(500, 'n');
  char line[1024];
  for (int n = 1; n <= 300; ++n) {
    snprintf(line, sizeof line,
             "[Preset%d]\r\nVersion=3\r\nName=Hand %d\r\nBank=B%d\r\n"
             "Data=1,%d,784\r\nNote=%s\r\n",
             n, n, n % 9, n % 101, note.c_str());
    text += line;
    if (n == 150) {
      text += "[Recorder]\r\n";
      for (int i = 0; text.size() < 900000; ++i) {
        snprintf(line, sizeof line, "Take%06d = track %d, gain %d\r\n", i, i % 24, i % 97);
        text += line;
      }
    }
  }
  WriteBytes(path, text);
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t = {{now.dwLowDateTime, now.dwHighDateTime}};
  t.QuadPart -= 3600ull * 10000000ull;
  FILETIME old = {t.LowPart, t.HighPart};
  SetFileTime(file, nullptr, nullptr, &old);
  CloseHandle(file);
  return text;
}

// Saving the list back over a large file edited by hand takes about as long as
// loading it (it took thirty times as long when every profile call of the save
// parsed and rewrote the other program's section); the bytes are those of the
// key-by-key save (the large_hand cases of WritesTheBytesOfTheKeyByKeySave).
TEST(PresetSaveTest, ASaveOverALargeHandEditedFileTakesAboutAsLongAsItsLoad) {
  TempFolder folder;
  const std::string path = folder.File(KV_PRESET_FILE_NAME);
  double best = 1e9, load = 0, save = 0;
  // The aim is 2x; the bound leaves room for a busy machine (the old save: 30x).
  const double kBound = 3.0;
  for (int round = 0; round < 3 && best > kBound; ++round) {
    WriteLargeHandFile(path);
    PresetStore store(nullptr, nullptr, KV_PRESET_PLUGIN_NAME);
    MessageRecorder recorder(store);
    double start = NowMs();
    store.LoadPresetFileFrom(kOwnIdentifier, path.c_str());
    load = NowMs() - start;
    ASSERT_EQ(300, store.Presets().Count());
    start = NowMs();
    ASSERT_TRUE(store.SavePresetFile(kOwnIdentifier, path.c_str()));
    save = NowMs() - start;
    if (save / load < best) best = save / load;
    EXPECT_EQ(300, LoadedCount(path));
    EXPECT_EQ("Take000000 = track 0, gain 0",
              "Take000000 = " + ProfileValue(path, "Recorder", "Take000000"));
  }
  printf("large hand-edited file: load %.0f ms, save %.0f ms (best ratio %.2f)\n", load, save,
         best);
  EXPECT_LE(best, kBound) << "load " << load << " ms, save " << save << " ms";
}

// Each case makes the save fail; the old file must stay as it was, no temporary
// file may stay beside it, and the user must be told which file was not saved.
TEST(PresetSaveTest, ASaveThatCannotWriteKeepsTheOldFileAndSaysSo) {
  struct Case {
    const char* what;
    PresetScope scope;
    // Prepares the failure in folder for path; false: this system cannot show it.
    bool (*prepare)(const std::string& folder, const std::string& path);
    void (*undo)(const std::string& folder, const std::string& path);
  } cases[] = {
      {"read-only file", kPresetScopeAll,
       [](const std::string&, const std::string& path) {
         return SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY) != FALSE;
       },
       [](const std::string&, const std::string& path) {
         SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
       }},
      {"read-only file, bank export", kPresetScopeBank,
       [](const std::string&, const std::string& path) {
         return SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY) != FALSE;
       },
       [](const std::string&, const std::string& path) {
         SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
       }},
      // Where the folder's attribute is not enforced (an administrator), a folder
      // whose temporary file name is taken stands for one that takes no new file.
      {"read-only folder", kPresetScopeAll,
       [](const std::string& folder, const std::string&) {
         if (!SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_READONLY)) return false;
         std::string probe = folder + "\\probe";
         HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
         if (file == INVALID_HANDLE_VALUE) return true;
         CloseHandle(file);
         DeleteFileA(probe.c_str());
         SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
         return false;
       },
       [](const std::string& folder, const std::string&) {
         SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
       }},
      {"no new file beside it", kPresetScopeAll,
       [](const std::string&, const std::string& path) {
         return CreateDirectoryA((path + ".tmp").c_str(), nullptr) != FALSE;
       },
       [](const std::string&, const std::string& path) {
         RemoveDirectoryA((path + ".tmp").c_str());
       }},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string path = folder.File(KV_PRESET_FILE_NAME);
    const std::string old =
        Crlf("[Plug-in]\nPluginName=kv:Wahwah\nCLSID=" + std::string(kOwnIdentifier) +
             "\n[Preset1]\nVersion=3\nName=kept\nBank=\nData=1\n");
    WriteBytes(path, old);
    if (!c.prepare(folder.Path(), path)) {
      printf("%s: not shown on this system\n", c.what);
      continue;
    }
    PresetStore store(nullptr, nullptr, KV_PRESET_PLUGIN_NAME);
    MessageRecorder recorder(store);
    for (int n = 0; n < 3; ++n) AddPreset(store, "new", "B", "2");
    BOOL saved = c.scope == kPresetScopeAll ? store.SavePresetFile(kOwnIdentifier, path.c_str())
                                            : store.ExportPresets(kOwnIdentifier, path.c_str(),
                                                                  c.scope, store.Presets().At(0));
    c.undo(folder.Path(), path);
    EXPECT_FALSE(saved) << c.what;
    EXPECT_EQ(old, ReadBytes(path)) << c.what;
    EXPECT_FALSE(FileExists(path + ".tmp") || FileExists(path + ".tmp.part")) << c.what;
    ASSERT_EQ(1u, recorder.messages.size()) << c.what;
    EXPECT_NE(std::string::npos, recorder.messages[0].text.find(path)) << c.what;
    EXPECT_EQ(std::string("kv:Wahwah Preset Manager"), recorder.messages[0].caption) << c.what;
    EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), recorder.messages[0].flags) << c.what;
  }
}

}  // namespace
