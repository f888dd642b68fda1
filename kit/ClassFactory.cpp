/*
 * Finds a class in a template table, wraps its entry in a factory object and lets that factory
 * create instances through the entry's creation function. The factory keeps a pointer into the
 * table, so the table must outlive it.
 */
#include "kit/ClassFactory.h"
#include <new>

CClassFactory::CClassFactory(const KitFactoryTemplate* tmpl)
    : CUnknown(nullptr), m_template(tmpl) {}

HRESULT STDMETHODCALLTYPE CClassFactory::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IClassFactory) return KitGetInterface(static_cast<IClassFactory*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // An outer object has to receive the inner object's own IUnknown to control its lifetime, so
  // aggregation with another interface is refused.
  if (outer && riid != IID_IUnknown) return E_NOINTERFACE;
  HRESULT hr = S_OK;
  CUnknown* object = m_template->create(outer, &hr);
  if (!object) return SUCCEEDED(hr) ? E_OUTOFMEMORY : hr;
  if (FAILED(hr)) {
    delete object;
    return hr;
  }
  // The creation function took no reference. This temporary one keeps the object alive during the
  // query; after the release only the caller's reference remains, or none if the query failed.
  object->NonDelegatingAddRef();
  hr = object->NonDelegatingQueryInterface(riid, ppv);
  object->NonDelegatingRelease();
  return hr;
}

HRESULT STDMETHODCALLTYPE CClassFactory::LockServer(BOOL lock) {
  KitLockServer(lock);
  return S_OK;
}

HRESULT KitGetClassObject(const KitFactoryTemplate* table, int count, REFCLSID clsid, REFIID riid,
                          void** ppv) {
  // The interface is checked before anything else, the result pointer included.
  if (riid != IID_IUnknown && riid != IID_IClassFactory) {
    if (ppv) *ppv = nullptr;
    return E_NOINTERFACE;
  }
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  for (int i = 0; i < count; ++i) {
    // The first entry with a matching identifier decides the result, so a duplicate further down
    // the table is not reached.
    if (*table[i].clsid != clsid) continue;
    CClassFactory* factory = new (std::nothrow) CClassFactory(&table[i]);
    if (!factory) return E_OUTOFMEMORY;
    factory->NonDelegatingAddRef();
    HRESULT hr = factory->NonDelegatingQueryInterface(riid, ppv);
    factory->NonDelegatingRelease();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT KitCanUnloadNow() {
  return (KitServerLockCount() == 0 && KitLiveObjectCount() == 0) ? S_OK : S_FALSE;
}
