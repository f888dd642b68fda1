/*
 * Builds a source filter around a single WavSourcePin. The two factories differ only in the pin's
 * spendable pointer: null, or the same buffer as data, which the caller must then pass as writable
 * memory.
 */
#include "tools/render/WavSourceFilter.h"
#include <new>
#include "tools/render/NewFilter.h"
#include "tools/render/WavSourcePin.h"

WavSourceFilter::WavSourceFilter(const AudioFormat& format, const unsigned char* data,
                                 unsigned char* spendable, uint64_t frames,
                                 uint32_t framesPerSample, HRESULT* phr) {
  // The non-throwing new turns a failed allocation into a null pin, handed to AdoptPin along with
  // phr instead of raising an exception.
  AdoptPin(new (std::nothrow) WavSourcePin(this, &m_filterLock, phr, format, data, spendable,
                                           frames, framesPerSample),
           phr);
}

HRESULT CreateWavSourceFilter(const AudioFormat& format, const unsigned char* data, uint64_t frames,
                              uint32_t framesPerSample, IBaseFilter** out) {
  return NewFilter<WavSourceFilter>(out, format, data, nullptr, frames, framesPerSample);
}

HRESULT CreateSpendingWavSourceFilter(const AudioFormat& format, unsigned char* data,
                                      uint64_t frames, uint32_t framesPerSample,
                                      IBaseFilter** out) {
  return NewFilter<WavSourceFilter>(out, format, data, data, frames, framesPerSample);
}
