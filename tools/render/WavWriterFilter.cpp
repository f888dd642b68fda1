/*
 * Builds the sink filter: the constructor flags it as a renderer and adopts one pin that shares
 * the filter's lock and sink.
 */
#include "tools/render/WavWriterFilter.h"
#include <new>
#include "tools/render/NewFilter.h"
#include "tools/render/WavWriterPin.h"

WavWriterFilter::WavWriterFilter(SinkState* sink, HRESULT* phr) {
  m_miscFlags = AM_FILTER_MISC_FLAGS_IS_RENDERER;
  AdoptPin(new (std::nothrow) WavWriterPin(this, &m_filterLock, sink), phr);
}

HRESULT CreateWavWriterFilter(SinkState* sink, IBaseFilter** out) {
  return NewFilter<WavWriterFilter>(out, sink);
}
