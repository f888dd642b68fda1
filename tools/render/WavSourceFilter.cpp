/*
 * Builds a source filter that owns a single WavSourcePin and leaves the streaming to it. The
 * constructor hands the pin the filter's lock and the audio pointer, and the destructor deletes
 * the pin. The factory function routes creation through NewFilter.
 */
#include "tools/render/WavSourceFilter.h"
#include <new>
#include "tools/render/NewFilter.h"
#include "tools/render/WavSourcePin.h"

// The tool's own filters are never registered; GUID_NULL names them.
WavSourceFilter::WavSourceFilter(const AudioFormat& format, const unsigned char* data,
                                 uint64_t frames, uint32_t framesPerSample, HRESULT* phr)
    : CBaseFilter(nullptr, &m_filterLock, GUID_NULL) {
  m_pin = new (std::nothrow)
      WavSourcePin(this, &m_filterLock, phr, format, data, frames, framesPerSample);
  // An earlier failure code is kept rather than overwritten.
  if (!m_pin && SUCCEEDED(*phr)) *phr = E_OUTOFMEMORY;
}

WavSourceFilter::~WavSourceFilter() { delete m_pin; }

CBasePin* WavSourceFilter::GetPin(int index) { return index == 0 ? m_pin : nullptr; }

HRESULT CreateWavSourceFilter(const AudioFormat& format, const unsigned char* data, uint64_t frames,
                              uint32_t framesPerSample, IBaseFilter** out) {
  return NewFilter<WavSourceFilter>(out, format, data, frames, framesPerSample);
}
