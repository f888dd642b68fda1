// The demo input: a plucked-string riff, synthesized (nothing is downloaded).
// wahwah-riff writes it to a file; the editor tool plays it when given no file.
#pragma once
#include <vector>
#include "tools/render/AudioFormat.h"

// 16-bit stereo at 44.1 kHz.
AudioFormat DemoRiffFormat();
// The riff's first `seconds` as interleaved 16-bit samples, peaking at -6 dBFS.
std::vector<short> SynthesizeDemoRiff(double seconds);
