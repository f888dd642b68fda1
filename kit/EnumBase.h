// What the kit's enumerators share. Each walks a position over a source (a filter's pins,
// a pin's media types), holds a reference on that source for its lifetime, and keeps the
// source's version from when it was made or last Reset: once the source's set changes,
// every call but Reset answers VFW_E_ENUM_OUT_OF_SYNC.
//
// A derived enumerator supplies Next (opening with BeginNext) and Skip, a public
// constructor (source, position) that Clone calls, and a static Version(Source*) that
// reads the source's version.
#pragma once
#include <windows.h>
#include <vfwmsgs.h>
#include <new>
#include "kit/Unknown.h"

template <class Derived, class Interface, class Source>
class CEnumBase : public CUnknown, public Interface {
public:
  KIT_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == __uuidof(Interface)) return KitGetInterface(static_cast<Interface*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
  }

  HRESULT STDMETHODCALLTYPE Reset() override {
    m_version = Derived::Version(m_source);
    m_position = 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(Interface** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!InSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    Derived* e = new (std::nothrow) Derived(m_source, m_position);
    if (!e) return E_OUTOFMEMORY;
    return KitGetInterface(static_cast<Interface*>(e), reinterpret_cast<void**>(out));
  }

protected:
  CEnumBase(Source* source, ULONG position)
      : CUnknown(nullptr),
        m_source(source),
        m_position(position),
        m_version(Derived::Version(source)) {
    m_source->AddRef();
  }
  ~CEnumBase() override { m_source->Release(); }

  bool InSync() const { return m_version == Derived::Version(m_source); }

  // Next's checks before it fetches: S_OK to go on, else what Next returns (*fetched is
  // 0 from here on).
  HRESULT BeginNext(const void* items, ULONG count, ULONG* fetched) const {
    if (!items) return E_POINTER;
    if (count > 1 && !fetched) return E_INVALIDARG;
    if (fetched) *fetched = 0;
    return InSync() ? S_OK : VFW_E_ENUM_OUT_OF_SYNC;
  }

  Source* const m_source;
  ULONG m_position;

private:
  LONG m_version;
};
