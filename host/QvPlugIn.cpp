#include "host/QvPlugIn.h"
#include <new>
#include "kvGuids.h"
#include "host/BuiltInPresets.h"
#include "host/FilterSetup.h"
#include "host/automation/MediaParams.h"

CUnknown* CQvPlugIn::CreateInstance(IUnknown* outer, HRESULT* phr) {
  CQvPlugIn* filter = new (std::nothrow) CQvPlugIn(outer, phr);
  if (!filter) *phr = E_OUTOFMEMORY;
  return filter;
}

CQvPlugIn::CQvPlugIn(IUnknown* outer, HRESULT* phr)
    : CTransInPlaceFilter(outer, CLSID_kvWahwah), CAudioTransform(phr, CreateMediaParams) {
  m_filterPosition = 0;
  m_processedSinceStart = FALSE;
  SetAllParams(&kBuiltInPresets[0].values);
}

// The engine part goes first (it releases the automation object), then the kit's
// (pins, locks, the rest), by the order of the bases.
CQvPlugIn::~CQvPlugIn() = default;

HRESULT STDMETHODCALLTYPE CQvPlugIn::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IQvPlugInProp) return KitGetInterface(static_cast<IQvPlugInProp*>(this), ppv);
  if (riid == IID_ISpecifyPropertyPages)
    return KitGetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
  if (riid == IID_IPersistStream) return KitGetInterface(static_cast<IPersistStream*>(this), ppv);
  if (riid == IID_IStaticFilterPreset)
    return KitGetInterface(static_cast<IStaticFilterPreset*>(this), ppv);
  if (Automation() && AutomationFace(riid, ppv) == S_OK) return S_OK;
  return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
}

// The automation object sends these interfaces back to us from its own QueryInterface,
// so its faces are taken directly; the reference is its own count, not the filter's.
HRESULT CQvPlugIn::AutomationFace(REFIID riid, void** ppv) {
  return static_cast<CMediaParams*>(Automation())->Face(riid, ppv);
}

const KitFilterSetup* CQvPlugIn::GetSetupData() { return &kFilterSetup; }

HRESULT STDMETHODCALLTYPE CQvPlugIn::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_kvWahwah;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CQvPlugIn::GetPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
  pages->cElems = 0;
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (!pages->pElems) return E_OUTOFMEMORY;
  pages->pElems[0] = CLSID_kvWahwahPropPage;
  pages->cElems = 1;
  return S_OK;
}
