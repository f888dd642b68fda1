// Class factory, factory templates and the server entry points built on them.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <vfwmsgs.h>
#include "kit/Unknown.h"

struct KitFilterSetup;  // kit/Registration.h

// Creates an object for a template: returns it with no reference taken, or null. *phr
// starts as S_OK; a creation function that fails stores the failure there (the factory
// then deletes whatever object came back).
typedef CUnknown* (*KitCreateFn)(IUnknown* outer, HRESULT* phr);

struct KitFactoryTemplate {
  const WCHAR* name;
  const CLSID* clsid;
  KitCreateFn create;
  const KitFilterSetup* setup;  // null: not registered with the filter mapper
};

class CClassFactory : public CUnknown, public IClassFactory {
public:
  explicit CClassFactory(const KitFactoryTemplate* tmpl);
  KIT_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
  const KitFactoryTemplate* m_template;
};

// DllGetClassObject over a template table: the interface (IUnknown or IClassFactory) is
// checked first, then the class identifier.
HRESULT KitGetClassObject(const KitFactoryTemplate* table, int count, REFCLSID clsid, REFIID riid,
                          void** ppv);
// DllCanUnloadNow: S_OK when no server lock is held and no counted object is alive.
HRESULT KitCanUnloadNow();
