// Saves a list of presets over a file, for a parent that ends it part-way.
//   preset_save_child PATH COUNT EVENT
// Sets the named event when the save starts; exits 0 when the save succeeded.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include "tests/presets/PresetTestSupport.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  PresetStore store(nullptr, nullptr, KV_PRESET_PLUGIN_NAME);
  char name[32], data[64];
  for (int n = 0, count = atoi(argv[2]); n < count; ++n) {
    snprintf(name, sizeof name, "new %d", n);
    snprintf(data, sizeof data, "1,%d,784,74,-11,2020,25,-20,120,200,300,-200,120,100", n);
    AddPreset(store, name, n % 3 ? "Bank" : "", data);
  }
  HANDLE started = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]);
  if (started) SetEvent(started);
  return store.SavePresetFile(kOwnIdentifier, argv[1]) ? 0 : 1;
}
