// Units every part of the plug-in and its tools measure streams in.
#pragma once

// Reference times count 100-ns units: this many make a second.
constexpr long long kUnitsPerSecond = 10000000;

// The rate used when no format is set, the format says 0 Hz, or a rate is unusable.
constexpr double kFallbackSampleRate = 44100.0;
