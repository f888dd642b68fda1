// Loading and saving a preset file of 1 000 presets through the profile functions,
// and a hand-edited file of 1.3 MB (400 presets and a 1 MB section of another program).
// The save is the Preset Manager's: the list just loaded written back over its
// file, measured in the same run as the load it is compared with.
#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kvGuids.h"
#include "presets/PresetStore.h"

namespace {

const int kPresets = 1000;
const int kRuns = 5;

double NowMs() {
  LARGE_INTEGER frequency, count;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&count);
  return 1000.0 * double(count.QuadPart) / double(frequency.QuadPart);
}

std::string PresetFileText(const char* identifier) {
  std::string text = std::string("[Plug-in]\r\nPluginName=kv:Wahwah\r\nCLSID=") + identifier +
                     "\r\nDefaultPreset=1\r\n";
  char section[256];
  for (int n = 1; n <= kPresets; ++n) {
    snprintf(section, sizeof section,
             "[Preset%d]\r\nVersion=3\r\nName=Preset %04d\r\nBank=Bank %02d\r\n"
             "Data=1,%d,784,74,-11,2020,25,-20,120,200,300,-200,120,100\r\n",
             n, (n * 7919) % kPresets, n % 37, n % 101);
    text += section;
  }
  return text;
}

// A preset file edited by hand, of about 1.3 MB: a comment, the Plug-in section with
// blanks around '=', kHandPresets presets each with a long note of its own, and a
// 1 MB section of another program between them.
const int kHandPresets = 400;
std::string HandEditedText(const char* identifier) {
  std::string text =
      std::string("; my presets\r\n\r\n[Plug-in]\r\nPluginName = kv:Wahwah\r\nCLSID = ") +
      identifier + "\r\n";
  const std::string note(560, 'n');
  char section[1024];
  for (int n = 1; n <= kHandPresets; ++n) {
    snprintf(section, sizeof section,
             "[Preset%d]\r\nVersion=3\r\nName=Hand %04d\r\nBank=Bank %02d\r\n"
             "Data=1,%d,784,74,-11,2020,25,-20,120,200,300,-200,120,100\r\nNote=%s\r\n",
             n, (n * 7919) % kHandPresets, n % 37, n % 101, note.c_str());
    text += section;
    if (n == kHandPresets / 2) {
      text += "[Recorder settings]\r\n";
      for (int i = 0; text.size() < (1u << 20) + 150000; ++i) {
        snprintf(section, sizeof section, "Take%06d = track %d, gain %d, the note of a take\r\n", i,
                 i % 24, i % 97);
        text += section;
      }
    }
  }
  return text;
}

void WriteText(const std::string& path, const std::string& text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(file);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int Silent(void*, HWND, const char*, const char*, UINT) { return IDOK; }

// Microseconds of one bare request to the Wine server (an event created and
// closed: two requests). Each profile call costs four such requests (the
// registry's INI mapping looked up, the file opened, its descriptor fetched for
// the time stamp, the handle closed), so a load of n presets costs about
// (4n + 2) x 4 of these on top of its own work. The figure swings by a factor of
// ten with whether the scheduler keeps the server on the caller's processor.
double ServerRequestUs() {
  const int kPairs = 2000;
  double start = NowMs();
  for (int i = 0; i < kPairs; ++i) CloseHandle(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  return 1000.0 * (NowMs() - start) / (2 * kPairs);
}

// count files of text in folder, named stem0.ini, stem1.ini ..., written and then left
// three seconds to settle.
std::vector<std::string> WriteSettled(const char* folder, const char* stem, int count,
                                      const std::string& text) {
  std::vector<std::string> paths;
  for (int run = 0; run < count; ++run) {
    paths.push_back(std::string(folder) + "\\" + stem + std::to_string(run) + ".ini");
    WriteText(paths.back(), text);
  }
  Sleep(3000);
  return paths;
}

// The file at path loaded into a new list and the list saved back over it, each timed
// (and, with requests, a request to the server timed right after the load); the presets
// loaded. *saved turns false when the save fails.
int LoadAndSave(const char* identifier, const std::string& path, std::vector<double>* loads,
                std::vector<double>* saves, bool* saved, std::vector<double>* requests) {
  PresetStore store(nullptr, nullptr, KV_PRESET_PLUGIN_NAME);
  store.SetMessageFunction(Silent, nullptr);
  double start = NowMs();
  store.LoadPresetFileFrom(identifier, path.c_str());
  loads->push_back(NowMs() - start);
  if (requests) requests->push_back(ServerRequestUs());  // in the same scheduling state
  const int loaded = store.Presets().Count();
  start = NowMs();
  *saved = store.SavePresetFile(identifier, path.c_str()) && *saved;
  saves->push_back(NowMs() - start);
  return loaded;
}

}  // namespace

int main() {
  char temp[MAX_PATH], folder[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  snprintf(folder, sizeof folder, "%skvpresets-bench-%lu", temp, GetCurrentProcessId());
  CreateDirectoryA(folder, nullptr);
  char identifier[kPresetIdentSize];
  BuildClassKeyPath(CLSID_kvWahwah, identifier, sizeof identifier);
  const std::string text = PresetFileText(identifier);

  // The page loads a file that was saved some time before. Wine re-reads a profile
  // file on every call while it is younger than about two seconds, so the main
  // figure loads settled files; a load right after writing is shown apart.
  const std::vector<std::string> paths = WriteSettled(folder, "load", kRuns, text);
  std::vector<double> loads, requests, saves;
  int loaded = 0, reloaded = 0;
  bool saved = true;
  for (const std::string& path : paths)
    loaded = LoadAndSave(identifier, path, &loads, &saves, &saved, &requests);

  PresetStore store(nullptr, nullptr, KV_PRESET_PLUGIN_NAME);
  store.SetMessageFunction(Silent, nullptr);
  const std::string fresh = std::string(folder) + "\\fresh.ini";
  WriteText(fresh, text);
  double start = NowMs();
  store.LoadPresetFileFrom(identifier, fresh.c_str());
  const double freshLoad = NowMs() - start;
  reloaded = store.Presets().Count();

  // The hand-edited file: loaded settled, then the list saved back over it.
  const std::string handText = HandEditedText(identifier);
  const std::vector<std::string> handPaths = WriteSettled(folder, "hand", 3, handText);
  std::vector<double> handLoads, handSaves;
  int handLoaded = 0;
  for (const std::string& path : handPaths) {
    handLoaded = LoadAndSave(identifier, path, &handLoads, &handSaves, &saved, nullptr);
    DeleteFileA(path.c_str());
  }

  for (const std::string& path : paths) DeleteFileA(path.c_str());
  DeleteFileA(fresh.c_str());
  RemoveDirectoryA(folder);
  if (loaded != kPresets || reloaded != kPresets || handLoaded != kHandPresets || !saved) {
    fprintf(stderr, "bench-presets: loaded %d and %d presets of %d%s\n", loaded, reloaded, kPresets,
            saved ? "" : "; a save failed");
    return 1;
  }
  printf("BENCH name=presets.load_1000 ms=%.1f\n", Median(loads));
  printf("BENCH name=presets.server_request us=%.1f\n", Median(requests));
  printf("BENCH name=presets.load_1000_just_written ms=%.1f\n", freshLoad);
  printf("BENCH name=presets.save_1000 ms=%.1f\n", Median(saves));
  printf("BENCH name=presets.save_per_load ratio=%.2f\n", Median(saves) / Median(loads));
  printf("BENCH name=presets.load_hand_edited_1_3MB ms=%.1f bytes=%u\n", Median(handLoads),
         unsigned(handText.size()));
  printf("BENCH name=presets.save_hand_edited_1_3MB ms=%.1f\n", Median(handSaves));
  printf("BENCH name=presets.save_per_load_hand_edited ratio=%.2f\n",
         Median(handSaves) / Median(handLoads));
  return 0;
}
