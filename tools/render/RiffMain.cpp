// wahwah-riff: writes the demo input, a plucked-string riff, as a 16-bit stereo
// 44.1 kHz WAVE file. Everything is synthesized; nothing is downloaded.
#include <windows.h>
#include <shellapi.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "tools/render/DemoRiff.h"
#include "tools/render/TextUtil.h"
#include "tools/render/WavWriter.h"

namespace {

// The && chain stops at the first step that fails, so Commit runs only after a complete Write and
// error keeps that step's message.
bool Render(const std::wstring& path, double seconds, std::string* error) {
  const std::vector<short> pcm = SynthesizeDemoRiff(seconds);
  WavWriter writer;
  return writer.Create(path, DemoRiffFormat(), error) &&
         writer.Write(pcm.data(), pcm.size() * sizeof(short), error) && writer.Commit(error);
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  double seconds = 10.0;
  std::wstring output;
  // A null argv skips the loop, which leaves output empty and ends in the usage text.
  for (int i = 1; argv && i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--seconds" && i + 1 < argc) {
      seconds = _wtof(argv[++i]);
    } else if (output.empty() && arg.compare(0, 2, L"--") != 0) {
      output = arg;
    } else {
      // Reached by an unknown option, a second output name or --seconds without a value; clearing
      // output forces the usage text.
      output.clear();
      break;
    }
  }
  // _wtof gives 0 for text that is no number, which fails here, as does NaN.
  if (output.empty() || !(seconds > 0.0 && seconds <= 3600.0)) {
    fputs("usage: wahwah-riff [--seconds S] OUTPUT.wav   (S from 0 to 3600, default 10)\n", stderr);
    return 2;
  }
  std::string error;
  if (!Render(output, seconds, &error)) {
    fprintf(stderr, "wahwah-riff: error: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
