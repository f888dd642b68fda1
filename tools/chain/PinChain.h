// Our source -> a filter -> our sink, connected pin to pin (no graph) and driven from the
// caller's thread. The filter stays the caller's: the chain borrows it and takes only its
// two pins.
#pragma once
#include "tools/chain/ChainFilters.h"

template <typename Sink>
struct PinChain {
  PinChain() = default;
  PinChain(const PinChain&) = delete;
  PinChain& operator=(const PinChain&) = delete;
  ~PinChain() { Detach(); }

  // Takes the filter's pins and makes the source and the sink (held by their own count).
  HRESULT Attach(IBaseFilter* filter) {
    effect = filter;
    filter->FindPin(L"Input", &input);
    filter->FindPin(L"Output", &output);
    source = new CPushSource();
    source->NonDelegatingAddRef();
    sink = new Sink();
    sink->NonDelegatingAddRef();
    return input && output ? S_OK : E_NOINTERFACE;
  }
  // Source to the filter's input (with the type the source offers), output to the sink.
  HRESULT Connect() {
    HRESULT hr = source->Pin()->Connect(input, nullptr);
    if (SUCCEEDED(hr)) hr = output->Connect(sink->Pin(), nullptr);
    return hr;
  }
  // Paused, downstream first: streaming, no clock.
  HRESULT Run() {
    HRESULT hr = sink->Pause();
    if (SUCCEEDED(hr)) hr = effect->Pause();
    if (SUCCEEDED(hr)) hr = source->Pause();
    return hr;
  }
  // The filter's answer.
  HRESULT Stop() {
    if (!effect) return S_OK;
    source->Stop();
    const HRESULT hr = effect->Stop();
    sink->Stop();
    return hr;
  }
  // Both connections undone, every pin's side.
  void Disconnect() {
    source->Pin()->Disconnect();
    if (input) input->Disconnect();
    if (output) output->Disconnect();
    sink->Pin()->Disconnect();
  }
  // Stops, disconnects and releases all the chain holds; the filter is left.
  void Detach() {
    if (effect) {
      Stop();
      Disconnect();
    }
    if (input) input->Release();
    if (output) output->Release();
    if (source) source->NonDelegatingRelease();
    if (sink) sink->NonDelegatingRelease();
    effect = nullptr;
    input = output = nullptr;
    source = nullptr;
    sink = nullptr;
  }

  IBaseFilter* effect = nullptr;
  IPin* input = nullptr;
  IPin* output = nullptr;
  CPushSource* source = nullptr;
  Sink* sink = nullptr;
};
