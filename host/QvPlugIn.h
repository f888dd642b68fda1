// The effect as a DirectShow filter: the kit's in-place transform around the engine, with
// the property-page, persistence and built-in-preset faces. One reference count for every
// face; the automation object's faces are handed out with that object's own count.
#pragma once
#include <windows.h>
#include <ocidl.h>
#include "kit/TransInPlaceFilter.h"
#include "engine/AudioTransform.h"
#include "HostInterfaces.h"

class CQvPlugIn : public CTransInPlaceFilter,
                  public CAudioTransform,
                  public ISpecifyPropertyPages,
                  public IPersistStream,
                  public IStaticFilterPreset {
public:
  // Creation function of the filter's factory template.
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
  ~CQvPlugIn() override;

  KIT_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  const KitFilterSetup* GetSetupData() override;

  // IPersist, on the IBaseFilter and the IPersistStream faces alike.
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  // ISpecifyPropertyPages
  HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override;
  // IQvPlugInProp: TRUE until a sample was transformed since streaming last started.
  BOOL STDMETHODCALLTYPE IsIdle() override { return !m_processedSinceStart; }

  // Stream processing (in QvPlugInStream.cpp).
  HRESULT CheckInputType(const CMediaType* mt) override;
  HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* mt) override;
  HRESULT StartStreaming() override;
  HRESULT StopStreaming() override;
  HRESULT Transform(IMediaSample* sample) override;

  // IPersistStream (in QvPlugInPersist.cpp).
  HRESULT STDMETHODCALLTYPE IsDirty() override;
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;
  // IStaticFilterPreset (in QvPlugInPersist.cpp).
  HRESULT STDMETHODCALLTYPE GetPresetCount(ULONG* count) override;
  HRESULT STDMETHODCALLTYPE GetPresetName(ULONG index, WCHAR* name, int cchName) override;
  HRESULT STDMETHODCALLTYPE ApplyPreset(ULONG index) override;

private:
  CQvPlugIn(IUnknown* outer, HRESULT* phr);
  HRESULT AutomationFace(REFIID riid, void** ppv);
  HRESULT TransformPcm16(BYTE* data, DWORD frames);

  WAVEFORMATEX m_streamFormat = {};
  LONGLONG m_filterPosition = 0;
  volatile BOOL m_processedSinceStart = FALSE;
};
