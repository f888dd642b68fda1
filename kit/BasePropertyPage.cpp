/*
 * Runs a property page as a modeless dialog built from a resource template and turns the host's
 * IPropertyPage calls into the page's hooks. Activate hands the page pointer to the new dialog;
 * DialogProc stores it in the window at WM_INITDIALOG and from then on routes messages to
 * OnReceiveMessage. m_hwnd links the two halves: it is set during creation, decides whether window
 * calls are refused with E_UNEXPECTED, and is cleared when the window goes.
 */
#include "kit/BasePropertyPage.h"
#include "kit/Module.h"

namespace {

// The cx and cy of a dialog template in dialog units, extended or classic form.
bool TemplateSize(int dialogId, int* cx, int* cy) {
  HRSRC found = FindResourceA(KitModule(), MAKEINTRESOURCEA(dialogId), MAKEINTRESOURCEA(5));
  if (!found) return false;
  HGLOBAL loaded = LoadResource(KitModule(), found);
  const WORD* words = static_cast<const WORD*>(loaded ? LockResource(loaded) : nullptr);
  if (!words || SizeofResource(KitModule(), found) < 18) return false;
  // DLGTEMPLATEEX starts with version 1 and signature 0xFFFF, then 12 bytes before x.
  const bool extended = words[0] == 1 && words[1] == 0xFFFF;
  // Counted in 16-bit words, cx is word 11 of the extended header and word 7 of the classic one,
  // with cy right after it; both are signed.
  const WORD* size = extended ? words + 11 : words + 7;
  *cx = static_cast<short>(size[0]);
  *cy = static_cast<short>(size[1]);
  return true;
}

}  // namespace

CBasePropertyPage::CBasePropertyPage(IUnknown* outer, int dialogId, int titleId)
    : CUnknown(outer), m_dialogId(dialogId), m_titleId(titleId) {}

CBasePropertyPage::~CBasePropertyPage() {
  // The derived part is already gone here, so the messages of this destruction reach the base
  // OnReceiveMessage, not the page's override.
  if (m_hwnd) DestroyWindow(m_hwnd);
  if (m_site) m_site->Release();
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IPropertyPage) return KitGetInterface(static_cast<IPropertyPage*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::SetPageSite(IPropertyPageSite* site) {
  // A new site is refused while one is held; the host must first pass null, which releases the old
  // one.
  if (site && m_site) return E_UNEXPECTED;
  if (site) site->AddRef();
  if (m_site) m_site->Release();
  m_site = site;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Activate(HWND parent, LPCRECT rect, BOOL modal) {
  (void)modal;
  if (!rect) return E_POINTER;
  if (m_hwnd) return E_UNEXPECTED;
  // WM_INITDIALOG is handled before this call returns, so DialogProc has set m_hwnd and the page
  // has seen that message before OnActivate runs.
  HWND dialog = CreateDialogParamA(KitModule(), MAKEINTRESOURCEA(m_dialogId), parent, DialogProc,
                                   reinterpret_cast<LPARAM>(this));
  if (!dialog) return E_OUTOFMEMORY;
  // A control parent of the frame, as a property sheet's own pages are: the frame's
  // Tab and Shift+Tab walk on into the page's controls and out again, instead of
  // passing the page by as one window that takes no focus.
  SetWindowLongPtrA(dialog, GWL_EXSTYLE,
                    GetWindowLongPtrA(dialog, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
  MoveWindow(dialog, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
             TRUE);
  return OnActivate();
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Deactivate() {
  if (!m_hwnd) return E_UNEXPECTED;
  const HRESULT hr = OnDeactivate();
  // A failing hook keeps the dialog open and m_hwnd set, so the host can try again.
  if (FAILED(hr)) return hr;
  DestroyWindow(m_hwnd);
  m_hwnd = nullptr;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::GetPageInfo(PROPPAGEINFO* info) {
  if (!info) return E_POINTER;
  char title[128] = "";
  LoadStringA(KitModule(), static_cast<UINT>(m_titleId), title, sizeof(title));
  // The count includes the terminator because the input length is -1. A failed conversion gives 0,
  // and the title then becomes an empty string.
  const int chars = MultiByteToWideChar(CP_ACP, 0, title, -1, nullptr, 0);
  LPOLESTR copy = static_cast<LPOLESTR>(
      CoTaskMemAlloc(static_cast<SIZE_T>(chars > 0 ? chars : 1) * sizeof(WCHAR)));
  if (!copy) return E_OUTOFMEMORY;
  copy[0] = 0;
  if (chars > 0) MultiByteToWideChar(CP_ACP, 0, title, -1, copy, chars);
  // Dialog units to pixels with the system's base units: the frame only needs a size to
  // lay out its tab; a page that knows its pixel size says so itself.
  int cx = 0, cy = 0;
  TemplateSize(m_dialogId, &cx, &cy);
  const LONG units = GetDialogBaseUnits();
  info->cb = sizeof(PROPPAGEINFO);
  info->pszTitle = copy;
  // A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the base
  // height: with base units of 8 by 16, a 200 by 100 template gives 400 by 200 pixels. If the
  // template can't be read, the size is 0 by 0.
  info->size.cx = MulDiv(cx, LOWORD(units), 4);
  info->size.cy = MulDiv(cy, HIWORD(units), 8);
  info->pszDocString = nullptr;
  info->pszHelpFile = nullptr;
  info->dwHelpContext = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::SetObjects(ULONG count, IUnknown** objects) {
  // Reached whether or not an object was connected, so an OnDisconnect override must cope with
  // having nothing to let go.
  if (count == 0) return OnDisconnect();
  if (!objects || !objects[0]) return E_POINTER;
  return OnConnect(objects[0]);
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Show(UINT cmdShow) {
  if (!m_hwnd) return E_UNEXPECTED;
  ShowWindow(m_hwnd, static_cast<int>(cmdShow));
  if (cmdShow == SW_SHOW || cmdShow == SW_SHOWNORMAL) InvalidateRect(m_hwnd, nullptr, TRUE);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Move(LPCRECT rect) {
  if (!rect) return E_POINTER;
  if (!m_hwnd) return E_UNEXPECTED;
  MoveWindow(m_hwnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
             TRUE);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::IsPageDirty() { return m_dirty ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Apply() {
  if (!m_dirty) return S_OK;
  const HRESULT hr = OnApplyChanges();
  if (SUCCEEDED(hr)) m_dirty = FALSE;
  return hr;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Help(LPCOLESTR helpDir) {
  (void)helpDir;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::TranslateAccelerator(MSG* msg) {
  (void)msg;
  return E_NOTIMPL;
}

INT_PTR CBasePropertyPage::OnReceiveMessage(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  (void)window;
  (void)message;
  (void)wParam;
  (void)lParam;
  return 0;
}

void CBasePropertyPage::SetDirty() {
  // Set before the site is told, so that a site asking IsPageDirty from inside OnStatusChange gets
  // S_OK.
  m_dirty = TRUE;
  if (m_site) m_site->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

INT_PTR CALLBACK CBasePropertyPage::DialogProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  CBasePropertyPage* page = nullptr;
  if (message == WM_INITDIALOG) {
    page = reinterpret_cast<CBasePropertyPage*>(lParam);
    SetWindowLongPtrA(window, DWLP_USER, lParam);
    if (page) page->m_hwnd = window;
  } else {
    page = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtrA(window, DWLP_USER));
  }
  // Messages that come before WM_INITDIALOG, such as WM_SETFONT, find no page yet and are left to
  // the default handling.
  if (!page) return FALSE;
  const INT_PTR result = page->OnReceiveMessage(window, message, wParam, lParam);
  // WM_NCDESTROY is the last message a window gets, so m_hwnd stays valid while the page handles
  // WM_DESTROY. Clearing it here also covers a dialog destroyed along with its parent, without
  // Deactivate.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(window, DWLP_USER, 0);
    if (page->m_hwnd == window) page->m_hwnd = nullptr;
  }
  return result;
}
