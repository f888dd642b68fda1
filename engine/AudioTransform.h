// The effect engine: the fourteen parameters, the wah filter and its sweep, the
// meters, setups A/B, undo, the capture bookkeeping towards the host and the list of
// editor windows to notify. A base sub-object of the filter, which answers IUnknown
// for it (QueryInterface, AddRef, Release) and implements IsIdle.
#pragma once
#include <windows.h>
#include <mmreg.h>
#include <climits>
#include "IQvPlugInProp.h"
#include "engine/IAutomation.h"
#include "engine/BlockProcess.h"
#include "engine/ParamTable.h"
#include "engine/PcmConvert.h"
#include "engine/WaveFormatRate.h"
#include "kit/CritSec.h"

class CAudioTransform : public IQvPlugInProp {
public:
  // If *phr is a success and createAutomation is not null, creates the automation
  // object and stores a failure into *phr. Without it the engine works unchanged.
  CAudioTransform(HRESULT* phr, CreateAutomationFn createAutomation);
  virtual ~CAudioTransform();
  CAudioTransform(const CAudioTransform&) = delete;
  CAudioTransform& operator=(const CAudioTransform&) = delete;

  // IQvPlugInProp (IUnknown and IsIdle are the filter's).
  HRESULT STDMETHODCALLTYPE GetAllParams(ParamBlock* out) override;
  HRESULT STDMETHODCALLTYPE SetAllParams(const ParamBlock* in) override;
  HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX* out) override;
  HRESULT STDMETHODCALLTYPE SetNotifyWindow(HWND window, DWORD commandId) override;
  HRESULT STDMETHODCALLTYPE GetMode(int* value) override;
  HRESULT STDMETHODCALLTYPE SetMode(int value, BOOL fromEditor) override;
  int STDMETHODCALLTYPE GetWahPosition() override;
  HRESULT STDMETHODCALLTYPE GetWah(int* value) override;
  HRESULT STDMETHODCALLTYPE SetWah(int value, BOOL fromEditor) override;
  HRESULT STDMETHODCALLTYPE GetLowFreq(int* value) override;
  HRESULT STDMETHODCALLTYPE SetLowFreq(int value, BOOL fromEditor) override;
  HRESULT STDMETHODCALLTYPE GetLowQ(int* value) override;
  HRESULT STDMETHODCALLTYPE SetLowQ(int value, BOOL fromEditor) override;
  HRESULT STDMETHODCALLTYPE GetLowGain(int* value) override;
  HRESULT STDMETHODCALLTYPE SetLowGain(int value, BOOL fromEditor) override;
  HRESULT STDMETHODCALLTYPE GetHighFreq(int* value) override;
  HRESULT STDMETHODCALLTYPE SetHighFreq(int value, BOOL fromEditor) override;
  HRESULT STDMETHODCALLTYPE GetHighQ(int* value) override;
  HRESULT STDMETHODCALLTYPE SetHighQ(int value, BOOL fromEditor) override;
  HRESULT STDMETHODCALLTYPE GetHighGain(int* value) override;
  HRESULT STDMETHODCALLTYPE SetHighGain(int value, BOOL fromEditor) override;
  HRESULT STDMETHODCALLTYPE GetTempo(int* value) override;
  HRESULT STDMETHODCALLTYPE SetTempo(int value, BOOL fromEditor) override;
  HRESULT STDMETHODCALLTYPE GetAttack(int* value) override;
  HRESULT STDMETHODCALLTYPE SetAttack(int value, BOOL fromEditor) override;
  HRESULT STDMETHODCALLTYPE GetRelease(int* value) override;
  HRESULT STDMETHODCALLTYPE SetRelease(int value, BOOL fromEditor) override;
  HRESULT STDMETHODCALLTYPE GetThreshold(int* value) override;
  HRESULT STDMETHODCALLTYPE SetThreshold(int value, BOOL fromEditor) override;
  HRESULT STDMETHODCALLTYPE GetOutput(int* value) override;
  HRESULT STDMETHODCALLTYPE SetOutput(int value, BOOL fromEditor) override;
  HRESULT STDMETHODCALLTYPE GetMix(int* value) override;
  HRESULT STDMETHODCALLTYPE SetMix(int value, BOOL fromEditor) override;
  int STDMETHODCALLTYPE GetClipLeft(BOOL displayed) override;
  HRESULT STDMETHODCALLTYPE SetClipLeft(BOOL displayed, int value) override;
  int STDMETHODCALLTYPE GetClipRight(BOOL displayed) override;
  HRESULT STDMETHODCALLTYPE SetClipRight(BOOL displayed, int value) override;
  double STDMETHODCALLTYPE GetLevels(double* peak1, double* peak2) override;
  HRESULT STDMETHODCALLTYPE ResetPeaks() override;
  HRESULT STDMETHODCALLTYPE EndCapture() override;
  HRESULT STDMETHODCALLTYPE SetCaptureHold(BOOL hold) override;
  HRESULT STDMETHODCALLTYPE RefreshFromAutomation() override;
  int STDMETHODCALLTYPE GetPresetIndex() override;
  HRESULT STDMETHODCALLTYPE SetPresetIndex(int index) override;
  BOOL STDMETHODCALLTYPE GetBypass() override;
  HRESULT STDMETHODCALLTYPE SetBypass(BOOL bypass) override;
  int STDMETHODCALLTYPE GetSetup() override;
  HRESULT STDMETHODCALLTYPE SelectSetup(int setup) override;
  HRESULT STDMETHODCALLTYPE CopySetup(int from, int to) override;
  HRESULT STDMETHODCALLTYPE SaveUndo(int controlId) override;
  HRESULT STDMETHODCALLTYPE Undo() override;
  HRESULT STDMETHODCALLTYPE QueryChanged() override;
  HRESULT STDMETHODCALLTYPE SetChanged(BOOL changed) override;

  // Stream path, on the streaming thread. Always S_OK.
  HRESULT StartStream(const WAVEFORMATEX* format);
  void StopStream();
  HRESULT ProcessFloat(float* samples, DWORD frames);
  HRESULT ProcessDouble(double* samples, DWORD frames);

  // The filter points the engine at its format copy when a media type is set
  // (null until then). The record must outlive the engine's use of it.
  void SetFormat(const WAVEFORMATEX* format);
  const WAVEFORMATEX* Format() const { return m_format; }

  // Posts WM_COMMAND (id | code << 16) to every registered editor window still alive:
  // 0/1 = media type set on the input/output pin, 100 = parameters loaded.
  void NotifyEditors(WORD code);

  // Takes the automation's current values into the live block, copies the block to
  // out (may be null) and returns whether any value had changed since the last pull.
  // Waits for the engine lock: for callers off the streaming path.
  BOOL PullAutomation(ParamBlock* out);

  // Recomputes every derived value from the live block and the format. S_OK. Safe
  // from any thread (the editor's refresh calls it while a stream runs).
  HRESULT UpdateCoefficients();

  // Sets one parameter by index (0..13) as Set<Label> does; E_INVALIDARG for a bad index.
  HRESULT SetParam(int index, int value, BOOL fromEditor);
  // The live engineering value of one parameter (0 for a bad index).
  int GetParam(int index) const;

  IAutomation* Automation() const { return m_automation; }

  // The settings changed since the last save (read and cleared by persistence).
  BOOL IsSettingsDirty() const { return m_settingsDirty; }
  void ClearSettingsDirty() { m_settingsDirty = FALSE; }

  // Read-only views of the signal state, for diagnostics and tests.
  const DerivedValues& Derived() const { return m_derived; }
  const DspState& Dsp() const { return m_dsp; }
  double SweepDisplay() const { return m_sweepDisplay; }
  double InputLevel() const { return m_inputLevel; }

private:
  struct NotifyEntry {
    HWND window;  // null: free
    DWORD commandId;
  };
  enum { kNotifySlots = 2 };
  static constexpr int kNoUndoControl = INT_MIN;  // no SaveUndo yet

  // Host callbacks collected under the engine lock and made after it is released, so
  // a host that calls back into the filter from its callback, on any thread, never
  // waits for a lock its own caller holds. Enough room for a whole-block apply: three
  // calls per parameter and the closing end.
  struct UiCalls {
    enum Kind { kBegin, kChanged, kEnd };
    struct Call {
      Kind kind;
      DWORD index;
      MP_DATA value;
    };
    enum { kCapacity = 3 * kParamCount + 1 };
    IMediaParamsUICallback* callback = nullptr;
    int count = 0;
    Call calls[kCapacity];
    void Add(Kind kind, int index, MP_DATA value = 0.0f);
    void Make();  // without the engine lock
  };
  // The lock-holding halves of the setter and of EndCapture.
  void SetParamLocked(int index, int value, BOOL fromEditor, UiCalls* calls);
  void EndCaptureLocked(UiCalls* calls);
  void ReportUiChange(int index, float normalized, UiCalls* calls);
  // The pull's merge and copy, engine lock held.
  BOOL MergeAutomationLocked(ParamBlock* out);
  // The streaming thread's pull: into m_block, without waiting for the lock.
  BOOL PullAutomationOnStream();
  template <typename Sample, typename FrameLoop>
  HRESULT ProcessBlock(Sample* samples, DWORD frames, FrameLoop processFrames);
  bool PrepareBlock(BlockSetup* setup);
  // UpdateCoefficients on the streaming thread, which alone uses the memo of costly
  // derived values (the decay table for the stream's rate, the all-pass).
  void UpdateCoefficientsOnStream();
  void FinishBlock(DWORD frames, const BlockMeters& meters);
  void RestartRunawayState();

  CCritSec m_lock;  // re-entrant: SetAllParams calls the setters while holding it
  // The live block is the authoritative copy of the fourteen values: every write of it
  // (setters, whole-block applies, the automation pull) holds m_lock; readers of single
  // entries (the getters) read one aligned word without it. The envelopes are the
  // automation's input to it (each setter writes through to its envelope) and m_block
  // is the streaming thread's private copy of it.
  ParamBlock m_live;
  ParamBlock m_spare;
  ParamBlock m_undo;
  int m_lastUndoControl;
  int m_activeSetup;
  volatile BOOL m_valuesChanged;
  volatile BOOL m_settingsDirty;
  NotifyEntry m_notify[kNotifySlots];
  const WAVEFORMATEX* volatile m_format;
  volatile BOOL m_bypass;
  int m_presetIndex;
  volatile BOOL m_editorChanged;
  BOOL m_derivedValid;
  DspState m_dsp;
  DerivedValues m_derived;
  DerivedMemo m_derivedMemo;  // streaming thread only
  // The values the streaming thread computes a block with. It never reads the live
  // block: at each block it takes the engine lock only if it is free, merges the
  // automation into the live block and copies the live block here; when another thread
  // holds the lock the block runs on the previous copy, and the pull is tried again at
  // the next block (after kMaxDeferredPulls deferrals in a row it waits: holders of the
  // lock never allocate, call out or wait while holding it, so the wait is short).
  ParamBlock m_block;
  int m_deferredPulls;
  static constexpr int kMaxDeferredPulls = 8;
  volatile double m_sweepDisplay;
  volatile double m_inputLevel;
  volatile LONG m_clipLive[2];
  volatile LONG m_clipDisplayed[2];
  volatile double m_peak[2];
  volatile BOOL m_levelRestart;
  IAutomation* m_automation;
  int m_capturedIndex;
  BOOL m_captureHold;
};
