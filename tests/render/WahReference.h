// An independent model of the effect's signal path, written from its formulas,
// against which the tool's output is compared.
#pragma once
#include <vector>

struct WahParams {
  int mode = 1, wah = 50, lowFreq = 784, lowQ = 74, lowGain = -11, highFreq = 2020, highQ = 25,
      highGain = -20, tempo = 120, attack = 200, release = 300, threshold = -200, output = 120,
      mix = 100;
};

enum class RefFormat { Pcm16, Float32, Float64 };

// Processes interleaved samples (16-bit given as s / 32768) from a stream start,
// returning what the effect writes, in the same representation. mixAt, when given,
// is the Mix value in force at each frame (automation), else p.mix throughout.
std::vector<double> ReferenceWah(const WahParams& p, int channels, double rate,
                                 const std::vector<double>& in, RefFormat format,
                                 const std::vector<int>* mixAt = nullptr);
