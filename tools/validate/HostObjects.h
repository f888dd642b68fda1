// The host's objects the trials hand to the filter, and the trials' way with the
// filter's own.
#pragma once
#include <windows.h>
#include <ocidl.h>

// unknown's interface riid as a Face, with a reference of its own; null when unknown is
// null or lacks it.
template <typename Face>
Face* Query(IUnknown* unknown, REFIID riid) {
  void* face = nullptr;
  if (!unknown || FAILED(unknown->QueryInterface(riid, &face))) return nullptr;
  return static_cast<Face*>(face);
}

// Releases p's reference, if any, and leaves p null.
template <typename T>
void Release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// A host's object on the trial's stack: it answers IUnknown and its one interface, and
// never counts references (the trial outlives every one it hands out).
template <typename Face>
class HostObject : public Face {
public:
  explicit HostObject(REFIID iid) : m_iid(iid) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != m_iid) return E_NOINTERFACE;
    *ppv = static_cast<Face*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }

private:
  const IID m_iid;
};

// The site of a property page a host opens.
class PageSite : public HostObject<IPropertyPageSite> {
public:
  PageSite() : HostObject(IID_IPropertyPageSite) {}
  STDMETHODIMP OnStatusChange(DWORD) override { return S_OK; }
  STDMETHODIMP GetLocaleID(LCID* id) override {
    if (!id) return E_POINTER;
    *id = LOCALE_USER_DEFAULT;
    return S_OK;
  }
  STDMETHODIMP GetPageContainer(IUnknown** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }
};
