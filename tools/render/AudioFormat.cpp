/*
 * Converts between the tool's AudioFormat and the Windows WAVEFORMATEX. One constant table ties
 * each sample format to its name, format tag and bit width; sizes, name parsing and both
 * conversions read it, so they agree with one another. No call changes shared state, so the
 * functions can be used in any order.
 */
#include "tools/render/AudioFormat.h"
#include <cstring>

const char kAcceptedFormats[] =
    "the effect takes 16-bit PCM, 32-bit float or 64-bit float, mono or stereo";

namespace {
struct FormatRow {
  SampleFormat sample;
  const char* name;
  WORD tag;
  WORD bits;
};
const FormatRow kFormats[] = {
    {SampleFormat::Pcm16, "pcm16", WAVE_FORMAT_PCM, 16},
    {SampleFormat::Float32, "float32", WAVE_FORMAT_IEEE_FLOAT, 32},
    {SampleFormat::Float64, "float64", WAVE_FORMAT_IEEE_FLOAT, 64},
};

// An enum value without a row falls back to the first one, pcm16, so the returned reference is
// valid for any argument.
const FormatRow& RowOf(SampleFormat sample) {
  for (const FormatRow& row : kFormats)
    if (row.sample == sample) return row;
  return kFormats[0];
}
}  // namespace

int BytesPerSample(SampleFormat sample) { return RowOf(sample).bits / 8; }

int BlockAlign(const AudioFormat& format) {
  return BytesPerSample(format.sample) * format.channels;
}

const char* SampleFormatName(SampleFormat sample) { return RowOf(sample).name; }

// Case is ignored, so "PCM16" matches; *out is left as it was when no name does.
bool ParseSampleFormat(const char* text, SampleFormat* out) {
  for (const FormatRow& row : kFormats) {
    if (_stricmp(text, row.name) == 0) {
      *out = row.sample;
      return true;
    }
  }
  return false;
}

WAVEFORMATEX ToWaveFormat(const AudioFormat& format) {
  const FormatRow& row = RowOf(format.sample);
  WAVEFORMATEX wfx = {};
  wfx.wFormatTag = row.tag;
  wfx.nChannels = static_cast<WORD>(format.channels);
  wfx.nSamplesPerSec = format.samplesPerSec;
  wfx.wBitsPerSample = row.bits;
  wfx.nBlockAlign = static_cast<WORD>(BlockAlign(format));
  // Stereo float32 at 48000 Hz: a block is 2 * 4 = 8 bytes, so 384000 bytes per second.
  wfx.nAvgBytesPerSec = wfx.nBlockAlign * format.samplesPerSec;
  wfx.cbSize = 0;
  return wfx;
}

bool FromWaveFormat(const WAVEFORMATEX& wfx, AudioFormat* out) {
  if (wfx.nChannels < 1 || wfx.nChannels > 2) return false;
  for (const FormatRow& row : kFormats) {
    // Tag and width are compared together because float32 and float64 share a tag. A
    // WAVE_FORMAT_EXTENSIBLE header matches no row and is refused.
    if (row.tag == wfx.wFormatTag && row.bits == wfx.wBitsPerSample) {
      out->sample = row.sample;
      out->channels = wfx.nChannels;
      out->samplesPerSec = wfx.nSamplesPerSec;
      return true;
    }
  }
  return false;
}
