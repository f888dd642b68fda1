// The one WAVEFORMATEX builder of the tests and benchmarks.
#pragma once
#include <windows.h>
#include <mmreg.h>

// A plain format: blockAlign 0 means channels x bits / 8; the byte rate follows from it.
// cbSize is 0.
inline WAVEFORMATEX MakeWaveFormat(WORD tag, WORD channels, DWORD rate, WORD bits,
                                   WORD blockAlign = 0) {
  WAVEFORMATEX f{};
  f.wFormatTag = tag;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = blockAlign ? blockAlign : static_cast<WORD>(bits / 8 * channels);
  f.nAvgBytesPerSec = f.nBlockAlign * rate;
  f.cbSize = 0;
  return f;
}
