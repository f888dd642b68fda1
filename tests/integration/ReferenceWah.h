// A plain, independent model of the effect's signal path (the published formulas, one
// frame at a time), for comparing what the filter puts out.
#pragma once
#include <vector>

struct WahSettings {
  int v[14];   // engineering values, parameter index order
};

// The "(Default)" values a new filter starts with.
WahSettings DefaultWahSettings();

// Runs interleaved float frames (values as the engine sees them) through the effect
// from a stream start, in place.
void ReferenceWahProcess(const WahSettings& s, double rate, int channels, std::vector<double>* frames);
