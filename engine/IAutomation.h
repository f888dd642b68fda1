// What the engine (and the filter around it) uses of the automation object.
// The engine works unchanged without one: every use is guarded by a null test.
#pragma once
#include <windows.h>
#include <medparam.h>
#include "HostInterfaces.h"

class IAutomation {
public:
  // IMediaParams face: SetParam on every setter call. Its AddRef/Release are the
  // automation object's own count; the engine's one reference is released through it.
  virtual IMediaParams* Params() = 0;
  // IMediaParamsUICallback face: the capture calls, forwarded to the host's callback.
  virtual IMediaParamsUICallback* UICallback() = 0;
  // S_OK (and the flag cleared) when a value changed since the last test, else S_FALSE.
  virtual HRESULT TestAndClearChanged() = 0;
  // Current internal (normalized) value of envelope i: the static value while static
  // or captured, else the value last computed for the block position.
  virtual float CurrentValue(int index) = 0;

  // Used by the filter.
  virtual HRESULT UpdateToPosition(LONGLONG framePosition) = 0;
  virtual void SetSampleRate(LONG samplesPerSec) = 0;

  // The engine is going away: the object may outlive it while the host holds
  // references, and must not route QueryInterface to it any more.
  virtual void DetachOwner() {}

  // CurrentValue of envelopes 0..count-1 into out[0..count-1], in one call: the
  // engine reads all of them every block, holding its own lock, so neither may wait
  // for a lock (the envelopes' values are single words read without theirs).
  virtual void CurrentValues(float* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = CurrentValue(i);
  }

protected:
  ~IAutomation() = default;
};

// Creates the automation object with one reference for the caller; owner receives
// QueryInterface for every interface the object does not answer itself.
// E_OUTOFMEMORY when it cannot be allocated, E_POINTER for a null out or owner.
typedef HRESULT (*CreateAutomationFn)(IUnknown* owner, IAutomation** out);
