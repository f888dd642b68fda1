// Makes one of the tool's filters: its constructor reports through a trailing HRESULT*,
// and the caller gets the filter with one reference, or nothing when either step fails.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <new>
#include <utility>

template <class Filter, class... Args>
HRESULT NewFilter(IBaseFilter** out, Args&&... args) {
  HRESULT hr = S_OK;
  Filter* filter = new (std::nothrow) Filter(std::forward<Args>(args)..., &hr);
  if (!filter) return E_OUTOFMEMORY;
  if (FAILED(hr)) {
    delete filter;
    return hr;
  }
  filter->NonDelegatingAddRef();
  *out = filter;
  return S_OK;
}
