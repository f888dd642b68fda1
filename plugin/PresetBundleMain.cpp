// kvwahwah-presets: turns a kvWahwahDX.ini (the Windows editor's preset file) into an LV2
// preset bundle for the Linux plug-in.
//   kvwahwah-presets kvWahwahDX.ini ~/.lv2/kvWahwah-presets.lv2
#include <cstdio>
#include <cstring>
#include <string>

#include "plugin/PresetBundle.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--help") == 0) {
    std::fprintf(stderr,
                 "usage: kvwahwah-presets FILE.ini BUNDLE.lv2\n"
                 "Writes the presets of FILE.ini (a kvWahwahDX.ini) as an LV2 preset bundle\n"
                 "for kv:Wahwah, banks as LV2 preset banks. Install the bundle in ~/.lv2.\n");
    return 2;
  }
  IniPresetFile file;
  std::string error;
  if (!ReadIniPresets(argv[1], &file, &error) ||
      !WriteLv2PresetBundle(file, "urn:kv:wahwah", argv[2], &error)) {
    std::fprintf(stderr, "kvwahwah-presets: %s\n", error.c_str());
    return 1;
  }
  for (const std::string& w : file.warnings)
    std::fprintf(stderr, "kvwahwah-presets: %s\n", w.c_str());
  std::printf("%zu presets written to %s\n", file.presets.size(), argv[2]);
  return 0;
}
