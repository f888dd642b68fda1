// A host's user-interface callback that records each capture call as text.
#pragma once
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostInterfaces.h"
#include "kvGuids.h"

// Records the host's capture calls: "begin 1", "change 1 0.70", "end 1".
class RecordingCallback : public IMediaParamsUICallback {
public:
  RecordingCallback() = default;
  RecordingCallback(const RecordingCallback&) = delete;
  RecordingCallback& operator=(const RecordingCallback&) = delete;
  // The filter calls this recorder until it goes out of scope (even when a test stops early).
  ~RecordingCallback() {
    if (!m_set) return;
    m_set->SetUICallback(nullptr);
    m_set->Release();
  }
  // Sets this recorder as the filter's user-interface callback.
  HRESULT ListenTo(IUnknown* filter) {
    HRESULT hr =
        filter->QueryInterface(IID_IMediaParamsSetUICallback, reinterpret_cast<void**>(&m_set));
    return SUCCEEDED(hr) ? m_set->SetUICallback(this) : hr;
  }

  std::vector<std::string> calls;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMediaParamsUICallback) {
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE ParamsBeginCapture(DWORD* index, DWORD count) override {
    Add("begin", index, count, nullptr);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ParamsChanged(DWORD* index, DWORD count, MP_DATA* data) override {
    Add("change", index, count, data);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ParamsEndCapture(DWORD* index, DWORD count) override {
    Add("end", index, count, nullptr);
    return S_OK;
  }
  // What one gesture on the control of parameter index sends: one begin, changes and one
  // end, all of that parameter.
  ::testing::AssertionResult OneCaptureOf(DWORD index) const {
    const std::string begin = "begin " + std::to_string(index),
                      end = "end " + std::to_string(index);
    if (Count("begin") == 1 && Count("change") >= 1 && Count("end") == 1 &&
        calls.front() == begin && calls.back() == end)
      return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "not one capture of parameter " << index << ":";
    for (const std::string& c : calls) failure << " [" << c << "]";
    return failure;
  }
  int Count(const char* kind) const {
    int n = 0;
    for (const std::string& c : calls)
      if (c.compare(0, strlen(kind), kind) == 0) ++n;
    return n;
  }

private:
  IMediaParamsSetUICallback* m_set = nullptr;
  void Add(const char* kind, DWORD* index, DWORD count, MP_DATA* data) {
    char text[64];
    // Only a call for exactly one parameter records its index. A null index or another count
    // records 999, so it fails a comparison with the expected text.
    snprintf(text, sizeof(text), "%s %lu", kind, count == 1 && index ? index[0] : 999ul);
    std::string call = text;
    if (data) {
      // Two decimals hide float noise: 0.6f is recorded as 0.60.
      snprintf(text, sizeof(text), " %.2f", static_cast<double>(data[0]));
      call += text;
    }
    calls.push_back(call);
  }
};
