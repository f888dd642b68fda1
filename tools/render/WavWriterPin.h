// The writer's input pin: takes only the stream format the tool asked for, writes each
// sample's whole frames, meters them, and marks the end of the stream.
#pragma once
#include "kit/InputPin.h"
#include "tools/render/SinkState.h"

class WavWriterPin : public CBaseInputPin {
public:
  WavWriterPin(CBaseFilter* filter, CCritSec* lock, SinkState* sink);

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_FALSE; }

private:
  HRESULT Fail(const std::string& text);

  SinkState* m_sink;
  bool m_failed = false;  // streaming thread only
};
