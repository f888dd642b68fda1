// The automation object: the host's media-parameters faces over fourteen envelopes, and
// the user-interface traffic between the engine and the host's callback.
#pragma once
#include <windows.h>
#include <medparam.h>

#include "HostInterfaces.h"
#include "IQvPlugInProp.h"
#include "engine/IAutomation.h"
#include "host/automation/ParamEnvelope.h"

class CMediaParams : public IMediaParams,
                     public IMediaParamInfo,
                     public IMediaParamsSetUICallback,
                     public IMediaParamsUICallback,
                     public IAutomation {
public:
  static constexpr DWORD kAllParams = 0xFFFFFFFF;

  // IUnknown, shared by the four faces.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;

  // The face for riid among the four the owner hands out for this object (IMediaParams,
  // IMediaParamInfo, IMediaParamsSetUICallback, IMediaParamsUICallback), with a
  // reference on this object's count; any other riid: E_NOINTERFACE, *ppv null.
  HRESULT Face(REFIID riid, void** ppv);
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IMediaParams
  STDMETHODIMP AddEnvelope(DWORD index, DWORD count, MP_ENVELOPE_SEGMENT* segments) override;
  STDMETHODIMP FlushEnvelope(DWORD index, REFERENCE_TIME start, REFERENCE_TIME end) override;
  STDMETHODIMP GetParam(DWORD index, MP_DATA* value) override;
  STDMETHODIMP SetParam(DWORD index, MP_DATA value) override;
  STDMETHODIMP SetTimeFormat(GUID format, MP_TIMEDATA data) override;

  // The object's own operations.
  HRESULT TestAndClearChanged() override;
  virtual void SetChangedFlag();
  virtual ~CMediaParams();

  // IMediaParamInfo
  STDMETHODIMP GetParamCount(DWORD* count) override;
  STDMETHODIMP GetParamInfo(DWORD index, MP_PARAMINFO* info) override;
  STDMETHODIMP GetParamText(DWORD index, WCHAR** text) override;
  STDMETHODIMP GetNumTimeFormats(DWORD* count) override;
  STDMETHODIMP GetSupportedTimeFormat(DWORD formatIndex, GUID* format) override;
  STDMETHODIMP GetCurrentTimeFormat(GUID* format, MP_TIMEDATA* data) override;

  // IMediaParamsSetUICallback
  STDMETHODIMP SetUICallback(IMediaParamsUICallback* callback) override;

  // IMediaParamsUICallback
  STDMETHODIMP ParamsBeginCapture(DWORD* indexes, DWORD count) override;
  STDMETHODIMP ParamsChanged(DWORD* indexes, DWORD count, MP_DATA* values) override;
  STDMETHODIMP ParamsEndCapture(DWORD* indexes, DWORD count) override;

  // IAutomation, for the engine and the filter.
  IMediaParams* Params() override { return this; }
  IMediaParamsUICallback* UICallback() override { return this; }
  float CurrentValue(int index) override;
  void CurrentValues(float* out, int count) override;
  HRESULT UpdateToPosition(LONGLONG framePosition) override;
  void SetSampleRate(LONG samplesPerSec) override { m_sampleRate = samplesPerSec; }
  void DetachOwner() override { m_owner = nullptr; }

  LONG SampleRate() const { return m_sampleRate; }
  CParamEnvelope& Envelope(DWORD index) { return m_envelopes[index]; }

private:
  friend HRESULT CreateMediaParams(IUnknown* owner, IAutomation** out);
  explicit CMediaParams(IUnknown* owner);
  void SetCapturing(const DWORD* indexes, DWORD count, BOOL capturing);
  IMediaParamsUICallback* HostCallback() const { return m_hostCallback; }

  IUnknown* volatile m_owner;  // no reference held; null once the engine is gone
  IMediaParamsUICallback* volatile m_hostCallback = nullptr;  // one reference held
  volatile LONG m_refCount = 0;
  CParamEnvelope* m_envelopes = nullptr;  // kParamCount, owned
  volatile LONG m_sampleRate = static_cast<LONG>(kFallbackSampleRate);
  volatile LONG m_changedFlag = FALSE;
};

// Creates the automation object with one reference for the caller, its envelopes
// initialised from the engine's descriptors. E_OUTOFMEMORY when it cannot be allocated,
// E_POINTER for a null owner or out (out is then left alone when null, else set to null).
HRESULT CreateMediaParams(IUnknown* owner, IAutomation** out);
