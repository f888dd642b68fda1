// The kit's property page: IPropertyPage over a dialog made from a template. The page
// site, activation (the dialog is created as a child of the frame's window),
// deactivation, showing, moving, the dirty flag and apply are done here; a concrete page
// supplies the hooks below and, through OnReceiveMessage, its dialog procedure.
//
// Order of calls a host makes: SetPageSite, SetObjects (OnConnect), Activate (the dialog
// gets WM_INITDIALOG inside it), Show, ..., Deactivate (WM_DESTROY inside it),
// SetObjects with no object (OnDisconnect), SetPageSite(null). A host may also connect
// after activating; both orders reach the same hooks. User-interface thread only.
#pragma once
#include <windows.h>
#include <ocidl.h>
#include "kit/Unknown.h"

class CBasePropertyPage : public CUnknown, public IPropertyPage {
public:
  // dialogId: the dialog template in the kit's module; titleId: the string resource of
  // the page's title.
  CBasePropertyPage(IUnknown* outer, int dialogId, int titleId);
  ~CBasePropertyPage() override;  // destroys a dialog still open, releases the site

  KIT_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override;
  HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT rect, BOOL modal) override;
  HRESULT STDMETHODCALLTYPE Deactivate() override;
  // The title string and the template's size in pixels; no help file.
  HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override;
  // One object: OnConnect; none: OnDisconnect (when connected).
  HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override;
  HRESULT STDMETHODCALLTYPE Show(UINT cmdShow) override;
  HRESULT STDMETHODCALLTYPE Move(LPCRECT rect) override;
  HRESULT STDMETHODCALLTYPE IsPageDirty() override;
  // OnApplyChanges when dirty; a successful apply clears the flag.
  HRESULT STDMETHODCALLTYPE Apply() override;
  HRESULT STDMETHODCALLTYPE Help(LPCOLESTR helpDir) override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* msg) override;

  HWND PageWindow() const { return m_hwnd; }

protected:
  virtual HRESULT OnConnect(IUnknown* object) {
    (void)object;
    return S_OK;
  }
  virtual HRESULT OnDisconnect() { return S_OK; }
  virtual HRESULT OnActivate() { return S_OK; }
  virtual HRESULT OnDeactivate() { return S_OK; }
  virtual HRESULT OnApplyChanges() { return S_OK; }
  // The dialog procedure. The base has stored the page in DWLP_USER and m_hwnd before
  // WM_INITDIALOG arrives here, and clears m_hwnd after WM_DESTROY has been handled.
  virtual INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // Marks the page changed and tells the site (Apply becomes available in the frame).
  void SetDirty();

  HWND m_hwnd = nullptr;                // the dialog while it exists
  IPropertyPageSite* m_site = nullptr;  // one reference held
  BOOL m_dirty = FALSE;

private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  int m_dialogId;
  int m_titleId;
};
