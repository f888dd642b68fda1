// The page object the second factory template creates until the editor takes its place:
// an IPropertyPage that shows an empty child window of the page's size.
#pragma once
#include <windows.h>
#include <ocidl.h>
#include "kit/Unknown.h"

class CPlaceholderPage : public CUnknown, public IPropertyPage {
public:
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
  ~CPlaceholderPage() override;

  KIT_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override;
  HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT rect, BOOL modal) override;
  HRESULT STDMETHODCALLTYPE Deactivate() override;
  HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override;
  HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override;
  HRESULT STDMETHODCALLTYPE Show(UINT cmdShow) override;
  HRESULT STDMETHODCALLTYPE Move(LPCRECT rect) override;
  HRESULT STDMETHODCALLTYPE IsPageDirty() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Apply() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Help(LPCOLESTR helpDir) override { (void)helpDir; return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* msg) override { (void)msg; return E_NOTIMPL; }

private:
  explicit CPlaceholderPage(IUnknown* outer);

  IPropertyPageSite* m_site = nullptr;   // one reference held
  HWND m_window = nullptr;
};
