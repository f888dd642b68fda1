#include "tools/render/WavSourceFilter.h"
#include <new>
#include "tools/render/NewFilter.h"
#include "tools/render/WavSourcePin.h"

WavSourceFilter::WavSourceFilter(const AudioFormat& format, const unsigned char* data,
                                 uint64_t frames, uint32_t framesPerSample, HRESULT* phr) {
  AdoptPin(new (std::nothrow)
               WavSourcePin(this, &m_filterLock, phr, format, data, frames, framesPerSample),
           phr);
}

HRESULT CreateWavSourceFilter(const AudioFormat& format, const unsigned char* data, uint64_t frames,
                              uint32_t framesPerSample, IBaseFilter** out) {
  return NewFilter<WavSourceFilter>(out, format, data, frames, framesPerSample);
}
