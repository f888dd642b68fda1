/*
 * Builds the sink filter around one WavWriterPin, which it owns and which does the receiving and
 * writing. The SinkState pointer is only passed on to the pin.
 */
#include "tools/render/WavWriterFilter.h"
#include <new>
#include "tools/render/NewFilter.h"
#include "tools/render/WavWriterPin.h"

WavWriterFilter::WavWriterFilter(SinkState* sink, HRESULT* phr)
    : CBaseFilter(nullptr, &m_filterLock, GUID_NULL) {
  // The renderer flag must be set for the graph to wait for this filter's completion event.
  m_miscFlags = AM_FILTER_MISC_FLAGS_IS_RENDERER;
  m_pin = new (std::nothrow) WavWriterPin(this, &m_filterLock, sink);
  if (!m_pin && SUCCEEDED(*phr)) *phr = E_OUTOFMEMORY;
}

WavWriterFilter::~WavWriterFilter() { delete m_pin; }

CBasePin* WavWriterFilter::GetPin(int index) { return index == 0 ? m_pin : nullptr; }

HRESULT CreateWavWriterFilter(SinkState* sink, IBaseFilter** out) {
  return NewFilter<WavWriterFilter>(out, sink);
}
