// The engine's own interface: the editor page and the preset code reach the effect
// through nothing else. The slot order is fixed; never reorder it.
#pragma once
#include <windows.h>
#include <unknwn.h>
#include <mmreg.h>
#include "kvGuids.h"
#include "engine/ParamBlock.h"

// The settings record a host keeps in its project: its size (UINT32), the
// IQvPlugInProp IID, then a ParamBlock.
enum { kSettingsRecordBytes = sizeof(UINT32) + sizeof(GUID) + sizeof(ParamBlock) };
static_assert(kSettingsRecordBytes == 76, "the settings record is 76 bytes");

// The notification code (the high word of wParam) of the WM_COMMAND the engine posts
// to every window given to SetNotifyWindow.
enum EngineNotifyCode : WORD {
  kNotifyInputConnected = 0,    // the input pin took a format
  kNotifyOutputConnected = 1,   // the output pin took a format
  kNotifySettingsLoaded = 100,  // settings were loaded from a host's project
};

// The SaveUndo control id that always takes a new snapshot, open capture or not.
enum { kUndoSnapshotAlways = -2 };

struct IQvPlugInProp : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetAllParams(ParamBlock* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAllParams(const ParamBlock* in) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetNotifyWindow(HWND window, DWORD commandId) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMode(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMode(int value, BOOL fromEditor) = 0;
  virtual int STDMETHODCALLTYPE GetWahPosition() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetWah(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetWah(int value, BOOL fromEditor) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLowFreq(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetLowFreq(int value, BOOL fromEditor) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLowQ(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetLowQ(int value, BOOL fromEditor) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLowGain(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetLowGain(int value, BOOL fromEditor) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHighFreq(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHighFreq(int value, BOOL fromEditor) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHighQ(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHighQ(int value, BOOL fromEditor) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHighGain(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHighGain(int value, BOOL fromEditor) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTempo(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTempo(int value, BOOL fromEditor) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAttack(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAttack(int value, BOOL fromEditor) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRelease(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRelease(int value, BOOL fromEditor) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetThreshold(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetThreshold(int value, BOOL fromEditor) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOutput(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOutput(int value, BOOL fromEditor) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMix(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMix(int value, BOOL fromEditor) = 0;
  virtual int STDMETHODCALLTYPE GetClipLeft(BOOL displayed) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetClipLeft(BOOL displayed, int value) = 0;
  virtual int STDMETHODCALLTYPE GetClipRight(BOOL displayed) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetClipRight(BOOL displayed, int value) = 0;
  virtual double STDMETHODCALLTYPE GetLevels(double* peak1, double* peak2) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResetPeaks() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndCapture() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCaptureHold(BOOL hold) = 0;
  virtual HRESULT STDMETHODCALLTYPE RefreshFromAutomation() = 0;
  virtual BOOL STDMETHODCALLTYPE IsIdle() = 0;
  virtual int STDMETHODCALLTYPE GetPresetIndex() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPresetIndex(int index) = 0;
  virtual BOOL STDMETHODCALLTYPE GetBypass() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetBypass(BOOL bypass) = 0;
  virtual int STDMETHODCALLTYPE GetSetup() = 0;
  virtual HRESULT STDMETHODCALLTYPE SelectSetup(int setup) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopySetup(int from, int to) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveUndo(int controlId) = 0;
  virtual HRESULT STDMETHODCALLTYPE Undo() = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetChanged(BOOL changed) = 0;
};

// Each parameter's getter and setter on the interface, in parameter index order: the one
// table for every caller that walks the parameters one by one.
typedef HRESULT (STDMETHODCALLTYPE IQvPlugInProp::*ParamGetter)(int* value);
typedef HRESULT (STDMETHODCALLTYPE IQvPlugInProp::*ParamSetter)(int value, BOOL fromEditor);
struct ParamAccessor {
  ParamGetter get;
  ParamSetter set;
};
inline const ParamAccessor kParamAccessors[kParamCount] = {
    {&IQvPlugInProp::GetMode, &IQvPlugInProp::SetMode},
    {&IQvPlugInProp::GetWah, &IQvPlugInProp::SetWah},
    {&IQvPlugInProp::GetLowFreq, &IQvPlugInProp::SetLowFreq},
    {&IQvPlugInProp::GetLowQ, &IQvPlugInProp::SetLowQ},
    {&IQvPlugInProp::GetLowGain, &IQvPlugInProp::SetLowGain},
    {&IQvPlugInProp::GetHighFreq, &IQvPlugInProp::SetHighFreq},
    {&IQvPlugInProp::GetHighQ, &IQvPlugInProp::SetHighQ},
    {&IQvPlugInProp::GetHighGain, &IQvPlugInProp::SetHighGain},
    {&IQvPlugInProp::GetTempo, &IQvPlugInProp::SetTempo},
    {&IQvPlugInProp::GetAttack, &IQvPlugInProp::SetAttack},
    {&IQvPlugInProp::GetRelease, &IQvPlugInProp::SetRelease},
    {&IQvPlugInProp::GetThreshold, &IQvPlugInProp::SetThreshold},
    {&IQvPlugInProp::GetOutput, &IQvPlugInProp::SetOutput},
    {&IQvPlugInProp::GetMix, &IQvPlugInProp::SetMix},
};
