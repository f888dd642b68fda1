// The sample formats the effect takes, and the stream format the tool feeds it.
#pragma once
#include <windows.h>
#include <mmreg.h>
#include <cstdint>

enum class SampleFormat { Pcm16, Float32, Float64 };

struct AudioFormat {
  SampleFormat sample = SampleFormat::Float32;
  int channels = 0;  // 1 or 2
  uint32_t samplesPerSec = 0;
};

int BytesPerSample(SampleFormat sample);
int BlockAlign(const AudioFormat& format);
const char* SampleFormatName(SampleFormat sample);  // "pcm16", "float32", "float64"
bool ParseSampleFormat(const char* text, SampleFormat* out);
// Plain WAVEFORMATEX (cbSize 0): WAVE_FORMAT_PCM 16-bit or WAVE_FORMAT_IEEE_FLOAT 32/64.
WAVEFORMATEX ToWaveFormat(const AudioFormat& format);
// The format a WAVEFORMATEX describes, when it is one the effect takes.
bool FromWaveFormat(const WAVEFORMATEX& wfx, AudioFormat* out);

// What the effect takes, for error messages.
extern const char kAcceptedFormats[];
