/*
 * Holds the effect's parameter values and everything the editor and the host do to them. Setters
 * and whole-block changes meet in SetParamLocked, which clamps, marks what changed, writes through
 * to the automation and collects host callbacks. These are gathered in a UiCalls under m_lock and
 * made by Make once the lock is released. Setups, undo and block loads all go through
 * SetAllParams, so the host hears of them like any edit. The open capture, m_capturedIndex, links
 * the setters to EndCapture and decides when SaveUndo takes a new snapshot.
 */
#include "engine/AudioTransform.h"

#include <cmath>
#include <vfwmsgs.h>

// The index members start at -1, meaning no preset and no open capture, and m_lastUndoControl
// starts at a value that no control id equals.
CAudioTransform::CAudioTransform(HRESULT* phr, CreateAutomationFn createAutomation)
    : m_live{},
      m_spare{},
      m_undo{},
      m_lastUndoControl(kNoUndoControl),
      m_activeSetup(0),
      m_valuesChanged(TRUE),
      m_settingsDirty(FALSE),
      m_notify{},
      m_format(nullptr),
      m_bypass(FALSE),
      m_presetIndex(-1),
      m_editorChanged(FALSE),
      m_derivedValid(FALSE),
      m_dsp{},
      m_derived{},
      m_derivedMemo{},
      m_block{},
      m_deferredPulls(0),
      m_sweepDisplay(0.0),
      m_inputLevel(0.0),
      m_clipLive{0, 0},
      m_clipDisplayed{0, 0},
      m_peak{0.0, 0.0},
      m_levelRestart(FALSE),
      m_automation(nullptr),
      m_capturedIndex(-1),
      m_captureHold(FALSE) {
  ResetWahFilter(&m_dsp.coefficients, &m_dsp.channel[0], &m_dsp.channel[1]);
  if (phr == nullptr || FAILED(*phr) || createAutomation == nullptr) return;
  IAutomation* automation = nullptr;
  const HRESULT hr =
      createAutomation(static_cast<IUnknown*>(static_cast<IQvPlugInProp*>(this)), &automation);
  if (FAILED(hr)) {
    *phr = hr;
    return;
  }
  m_automation = automation;
}

CAudioTransform::~CAudioTransform() {
  m_sweepDisplay = 0.0;
  m_inputLevel = 0.0;
  if (m_automation != nullptr) {
    IAutomation* automation = m_automation;
    // The member is cleared first, so nothing run by the two calls below can reach the automation
    // through this object. Detaching precedes the release because other references may keep the
    // automation alive after the engine is gone.
    m_automation = nullptr;
    automation->DetachOwner();
    automation->Params()->Release();
  }
}

// ---- parameters --------------------------------------------------------------------

HRESULT CAudioTransform::SetParam(int index, int value, BOOL fromEditor) {
  if (!IsParamIndex(index)) return E_INVALIDARG;
  // The pattern of each locking setter here: collect under the lock, leave the scope, then call
  // the host. Making the calls inside the scope could deadlock with a host that calls back from
  // another thread.
  UiCalls calls;
  {
    CAutoLock lock(&m_lock);
    SetParamLocked(index, value, fromEditor, &calls);
  }
  calls.Make();
  return S_OK;
}

void CAudioTransform::SetParamLocked(int index, int value, BOOL fromEditor, UiCalls* calls) {
  // Out-of-range values are not refused but pulled to the nearest limit, and the host is told the
  // clamped value, not the one passed in.
  const int clamped = ClampParam(index, value);
  if (m_live.v[index] != clamped) {
    m_live.v[index] = clamped;
    m_valuesChanged = TRUE;
    m_settingsDirty = TRUE;
  }
  // The host hears of every call, changed or not: a drag that stands still is still
  // a gesture it records. The envelope's SetValue takes no lock.
  if (m_automation != nullptr) {
    const float normalized = ToNormalized(index, clamped);
    m_automation->Params()->SetParam(static_cast<DWORD>(index), normalized);
    // Values set by the host itself (fromEditor false) are not reported back to it, so they open
    // no capture.
    if (fromEditor) ReportUiChange(index, normalized, calls);
  }
}

int CAudioTransform::GetParam(int index) const { return IsParamIndex(index) ? m_live.v[index] : 0; }

// Each use defines one getter and one setter: with Wah and kParamWah it makes GetWah and SetWah.
// The index is fixed at compile time, so the getter needs no range check.
#define KV_PARAM_ACCESSORS(Label, index)                                              \
  HRESULT STDMETHODCALLTYPE CAudioTransform::Get##Label(int* value) {                 \
    if (value == nullptr) return E_POINTER;                                           \
    *value = m_live.v[index];                                                         \
    return S_OK;                                                                      \
  }                                                                                   \
  HRESULT STDMETHODCALLTYPE CAudioTransform::Set##Label(int value, BOOL fromEditor) { \
    return SetParam(index, value, fromEditor);                                        \
  }

KV_PARAM_ACCESSORS(Mode, kParamMode)
KV_PARAM_ACCESSORS(Wah, kParamWah)
KV_PARAM_ACCESSORS(LowFreq, kParamLowFreq)
KV_PARAM_ACCESSORS(LowQ, kParamLowQ)
KV_PARAM_ACCESSORS(LowGain, kParamLowGain)
KV_PARAM_ACCESSORS(HighFreq, kParamHighFreq)
KV_PARAM_ACCESSORS(HighQ, kParamHighQ)
KV_PARAM_ACCESSORS(HighGain, kParamHighGain)
KV_PARAM_ACCESSORS(Tempo, kParamTempo)
KV_PARAM_ACCESSORS(Attack, kParamAttack)
KV_PARAM_ACCESSORS(Release, kParamRelease)
KV_PARAM_ACCESSORS(Threshold, kParamThreshold)
KV_PARAM_ACCESSORS(Output, kParamOutput)
KV_PARAM_ACCESSORS(Mix, kParamMix)
#undef KV_PARAM_ACCESSORS

HRESULT STDMETHODCALLTYPE CAudioTransform::GetAllParams(ParamBlock* out) {
  if (out == nullptr) return E_POINTER;
  // The lock makes the copy one consistent set; without it a block load on another thread could
  // leave it half old and half new.
  CAutoLock lock(&m_lock);
  *out = m_live;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioTransform::SetAllParams(const ParamBlock* in) {
  if (in == nullptr) return E_POINTER;
  const ParamBlock block = *in;  // in may be one of our own blocks
  UiCalls calls;
  {
    CAutoLock lock(&m_lock);
    // Every value is sent as an editor change, so each parameter adds up to three calls. With a
    // capture open on 5, index 0 adds end 5, begin 0, changed 0; index 1 adds end 0, begin 1,
    // changed 1; and so on to 13. With the closing end that is 14 * 3 + 1 = 43 calls, exactly
    // kCapacity.
    for (int i = 0; i < kParamCount; ++i) SetParamLocked(i, block.v[i], TRUE, &calls);
    // Set even if no single value differed, so a block load always counts as a change.
    m_valuesChanged = TRUE;
    m_settingsDirty = TRUE;
    EndCaptureLocked(&calls);
  }
  calls.Make();
  return S_OK;
}

// ---- capture bookkeeping towards the host ---------------------------------------------

void CAudioTransform::UiCalls::Add(Kind kind, int index, MP_DATA value) {
  // Calls beyond the capacity are dropped without a sign, so kCapacity has to grow if a path ever
  // collects more per parameter.
  if (count < kCapacity) calls[count++] = Call{kind, static_cast<DWORD>(index), value};
}

// The callback pointer is set before the first call is added, so it is null only while count is 0
// and the loop does nothing.
void CAudioTransform::UiCalls::Make() {
  // Each thread makes its own calls in the order it collected them; calls collected on
  // two threads at once may reach the host interleaved.
  for (int i = 0; i < count; ++i) {
    Call& c = calls[i];
    switch (c.kind) {
      case kBegin: callback->ParamsBeginCapture(&c.index, 1); break;
      case kChanged: callback->ParamsChanged(&c.index, 1, &c.value); break;
      case kEnd: callback->ParamsEndCapture(&c.index, 1); break;
    }
  }
  count = 0;
}

void CAudioTransform::ReportUiChange(int index, float normalized, UiCalls* calls) {
  IMediaParamsUICallback* callback = m_automation->UICallback();
  // Without a host callback no capture is opened, so m_capturedIndex keeps its value.
  if (callback == nullptr) return;
  calls->callback = callback;
  // One capture is open at a time, and moving to another parameter closes the last. Setting 3, 3,
  // 5 gives begin 3, changed 3, changed 3, end 3, begin 5, changed 5.
  if (index != m_capturedIndex) {
    if (m_capturedIndex >= 0) calls->Add(UiCalls::kEnd, m_capturedIndex);
    m_capturedIndex = index;
    calls->Add(UiCalls::kBegin, index);
  }
  calls->Add(UiCalls::kChanged, index, normalized);
}

HRESULT STDMETHODCALLTYPE CAudioTransform::EndCapture() {
  UiCalls calls;
  {
    CAutoLock lock(&m_lock);
    EndCaptureLocked(&calls);
  }
  calls.Make();
  return S_OK;
}

void CAudioTransform::EndCaptureLocked(UiCalls* calls) {
  // Setters on host threads open captures too, so the captured index is kept under
  // the lock.
  if (m_captureHold || m_automation == nullptr || m_capturedIndex < 0) return;
  IMediaParamsUICallback* callback = m_automation->UICallback();
  if (callback != nullptr) {
    calls->callback = callback;
    calls->Add(UiCalls::kEnd, m_capturedIndex);
  }
  // Reset even when the callback has gone in the meantime, so a later edit starts a new capture.
  m_capturedIndex = -1;
}

HRESULT STDMETHODCALLTYPE CAudioTransform::SetCaptureHold(BOOL hold) {
  // Dropping the hold does not end the open capture; that takes a further EndCapture.
  m_captureHold = hold;
  return S_OK;
}

// ---- format and editor notification ---------------------------------------------------

void CAudioTransform::SetFormat(const WAVEFORMATEX* format) { m_format = format; }

HRESULT STDMETHODCALLTYPE CAudioTransform::GetFormat(WAVEFORMATEX* out) {
  if (out == nullptr) return E_POINTER;
  // The pointer is read once, so the null test and the copy use the same record even if SetFormat
  // runs in between.
  const WAVEFORMATEX* format = m_format;
  if (format == nullptr) return VFW_E_NOT_CONNECTED;
  // Only the fixed part is copied. Extra bytes announced by cbSize do not follow, so callers must
  // not read past the structure.
  CopyMemory(out, format, sizeof(WAVEFORMATEX));
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioTransform::SetNotifyWindow(HWND window, DWORD commandId) {
  CAutoLock lock(&m_lock);
  NotifyEntry* entry = nullptr;
  for (NotifyEntry& e : m_notify) {
    // A window that registers again reuses its own slot, so one window never takes two; a free
    // slot is looked for only when this search fails.
    if (e.window == window) {
      entry = &e;
      break;
    }
  }
  if (entry == nullptr) {
    for (NotifyEntry& e : m_notify) {
      if (e.window == nullptr) {
        entry = &e;
        break;
      }
    }
  }
  // With both slots taken a third window is refused. Unregistering an unknown window also gets
  // here when no slot is free, and that counts as success.
  if (entry == nullptr) return commandId != 0 ? E_OUTOFMEMORY : S_OK;
  entry->commandId = commandId;
  entry->window = commandId != 0 ? window : nullptr;
  return S_OK;
}

void CAudioTransform::NotifyEditors(WORD code) {
  CAutoLock lock(&m_lock);
  for (NotifyEntry& e : m_notify) {
    if (e.window == nullptr) continue;
    if (IsWindow(e.window)) {
      // Posting queues the message and returns without waiting for the window's thread, so the
      // lock is not held while an editor reacts.
      PostMessageA(e.window, WM_COMMAND, MAKEWPARAM(LOWORD(e.commandId), code), 0);
    } else {
      e.window = nullptr;  // destroyed without unregistering
    }
  }
}

// ---- editor state ---------------------------------------------------------------------

int STDMETHODCALLTYPE CAudioTransform::GetPresetIndex() { return m_presetIndex; }

HRESULT STDMETHODCALLTYPE CAudioTransform::SetPresetIndex(int index) {
  m_presetIndex = index;
  return S_OK;
}

BOOL STDMETHODCALLTYPE CAudioTransform::GetBypass() { return m_bypass; }

HRESULT STDMETHODCALLTYPE CAudioTransform::SetBypass(BOOL bypass) {
  m_bypass = bypass;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioTransform::QueryChanged() {
  // The automation's flag is cleared by reading it, so it is carried over into m_editorChanged,
  // which stays set until SetChanged(FALSE). S_FALSE is a success code too, so callers must
  // compare with S_OK.
  if (m_automation != nullptr && m_automation->TestAndClearChanged() == S_OK)
    m_editorChanged = TRUE;
  return m_editorChanged ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CAudioTransform::SetChanged(BOOL changed) {
  m_editorChanged = changed;
  return S_OK;
}

// ---- setups A/B and undo --------------------------------------------------------------

int STDMETHODCALLTYPE CAudioTransform::GetSetup() { return m_activeSetup; }

HRESULT STDMETHODCALLTYPE CAudioTransform::SelectSetup(int setup) {
  if (setup == m_activeSetup) return S_OK;
  m_activeSetup = setup;
  // A swap in three steps: with live 10 and spare 20, live becomes 20 and spare 10. The copy is
  // needed because SetAllParams overwrites the live block, and m_spare may be replaced only after
  // it was read.
  const ParamBlock previous = m_live;
  SetAllParams(&m_spare);
  m_spare = previous;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioTransform::CopySetup(int from, int to) {
  if (from == 0 && to == 1) {
    m_spare = m_live;
  } else if (from == 1 && to == 0) {
    // This direction changes the live values, so it takes the full setter path with clamping and
    // host reports; the other only fills the spare block. Any other pair does nothing and still
    // succeeds.
    SetAllParams(&m_spare);
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioTransform::SaveUndo(int controlId) {
  // One drag on one control saves once: while a capture is open, only a new control
  // (or kUndoSnapshotAlways) takes a new snapshot.
  const bool newControl = controlId >= 0 && controlId != m_lastUndoControl;
  // In a drag, the first SaveUndo(40) takes the snapshot and later ones with the same id are
  // skipped while the capture is open, so Undo returns to the start of the drag. After EndCapture
  // the next call takes a new one.
  if (newControl || m_capturedIndex < 0 || controlId == kUndoSnapshotAlways) m_undo = m_live;
  m_lastUndoControl = controlId;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CAudioTransform::Undo() {
  const ParamBlock restored = m_undo;
  // The live values take the snapshot's place, so a second Undo brings them back: live 7 and undo
  // 3 become live 3 and undo 7, then 7 and 3 again.
  m_undo = m_live;
  SetAllParams(&restored);
  m_valuesChanged = TRUE;
  m_settingsDirty = TRUE;
  return S_OK;
}
