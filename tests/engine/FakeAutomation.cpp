/*
 * Turns SetParam and the three capture calls into lines of text in one shared list, so a test can
 * check order, index and value together. Both faces hold a plain pointer back to the object that
 * contains them, set in its constructor. The creation function hands out a global that the test
 * must fill first, and it records the owner even when it is told to fail.
 */
#include "FakeAutomation.h"

#include <cstdio>

namespace engine_test {

FakeAutomation* gFake = nullptr;
HRESULT gCreateResult = S_OK;
IUnknown* gCreateOwner = nullptr;

HRESULT CreateFakeAutomation(IUnknown* owner, IAutomation** out) {
  gCreateOwner = owner;
  if (FAILED(gCreateResult)) return gCreateResult;
  *out = gFake;
  return S_OK;
}

FakeAutomation::FakeAutomation() {
  for (float& v : values) v = 0.0f;
  params_.owner = this;
  callback_.owner = this;
}

HRESULT FakeAutomation::TestAndClearChanged() {
  const bool was = changed;
  changed = false;
  return was ? S_OK : S_FALSE;
}

// Nine significant digits tell any two floats apart: 0.1f is logged as 0.100000001.
void FakeAutomation::Log(const char* what, DWORD index, const float* value) {
  char line[64];
  if (value != nullptr)
    std::snprintf(line, sizeof line, "%s %lu %.9g", what, static_cast<unsigned long>(index),
                  *value);
  else
    std::snprintf(line, sizeof line, "%s %lu", what, static_cast<unsigned long>(index));
  calls.push_back(line);
}

HRESULT FakeAutomation::ParamsFace::QueryInterface(REFIID, void** out) {
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT FakeAutomation::ParamsFace::SetParam(DWORD index, MP_DATA value) {
  owner->Log("set", index, &value);
  // An index of 14 or more is logged but not stored.
  if (index < 14) owner->values[index] = value;  // an envelope holds what was set
  return S_OK;
}

HRESULT FakeAutomation::CallbackFace::QueryInterface(REFIID, void** out) {
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT FakeAutomation::CallbackFace::ParamsBeginCapture(DWORD* index, DWORD count) {
  // A wrong count adds its own entry ahead of the call's, so a comparison with the expected list
  // fails.
  if (count != 1) owner->calls.push_back("bad count");
  owner->Log("begin", *index, nullptr);
  return S_OK;
}

HRESULT FakeAutomation::CallbackFace::ParamsChanged(DWORD* index, DWORD count, MP_DATA* data) {
  if (count != 1) owner->calls.push_back("bad count");
  owner->Log("changed", *index, data);
  return S_OK;
}

HRESULT FakeAutomation::CallbackFace::ParamsEndCapture(DWORD* index, DWORD count) {
  if (count != 1) owner->calls.push_back("bad count");
  owner->Log("end", *index, nullptr);
  return S_OK;
}

}  // namespace engine_test
