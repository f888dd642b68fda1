// Reads a RIFF WAVE file whose samples the effect can take, checking every size
// against the file before trusting it. "-" reads standard input. A data chunk whose
// size a streaming writer left unknown (0xFFFFFFFF, sox's 0x7FFFF000, or 0 under a
// RIFF size of 0 or 0xFFFFFFFF) holds the rest of the input.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "tools/render/AudioFormat.h"

struct WavInput {
  AudioFormat format;  // as stored in the file
  uint64_t frames = 0;
  std::vector<unsigned char> data;    // frames × block align bytes, as stored
  std::vector<std::string> warnings;  // things worth telling the user, not errors
};

// False with a message naming the fault when the file cannot be read, is not a
// well-formed WAVE file, or holds samples the effect does not take.
bool ReadWavFile(const std::wstring& path, WavInput* out, std::string* error);
