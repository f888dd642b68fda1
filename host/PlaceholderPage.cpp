/*
 * Serves a property page whose whole content is one empty child window. Activate creates the
 * window, Show and Move act on it, and Deactivate destroys it. m_window doubles as the active
 * flag: while it is null, those last three calls return E_UNEXPECTED.
 */
#include "host/PlaceholderPage.h"
#include <new>
#include "kit/Module.h"

namespace {
const int kPageWidth = 428;    // the editor's size in pixels
const int kPageHeight = 330;
const UINT kTitleString = 1;   // "kv:wahwah"
}  // namespace

CUnknown* CPlaceholderPage::CreateInstance(IUnknown* outer, HRESULT* phr) {
  CPlaceholderPage* page = new (std::nothrow) CPlaceholderPage(outer);
  if (!page) *phr = E_OUTOFMEMORY;
  return page;
}

CPlaceholderPage::CPlaceholderPage(IUnknown* outer) : CUnknown(L"placeholder page", outer) {}

// Covers a page released while still active or still holding its site.
CPlaceholderPage::~CPlaceholderPage() {
  if (m_window) DestroyWindow(m_window);
  if (m_site) m_site->Release();
}

HRESULT STDMETHODCALLTYPE CPlaceholderPage::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IPropertyPage) return KitGetInterface(static_cast<IPropertyPage*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CPlaceholderPage::SetPageSite(IPropertyPageSite* site) {
  // A site must be cleared with null before another is set, even if it is the same pointer.
  if (site && m_site) return E_UNEXPECTED;
  if (site) site->AddRef();
  if (m_site) m_site->Release();
  m_site = site;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CPlaceholderPage::Activate(HWND parent, LPCRECT rect, BOOL modal) {
  (void)modal;
  if (!rect) return E_POINTER;
  if (m_window) return E_UNEXPECTED;
  // Created without WS_VISIBLE, so the page stays hidden until Show.
  m_window = CreateWindowExA(WS_EX_CONTROLPARENT, "STATIC", "", WS_CHILD | WS_CLIPSIBLINGS,
                             rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                             parent, nullptr, KitModule(), nullptr);
  return m_window ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE CPlaceholderPage::Deactivate() {
  if (!m_window) return E_UNEXPECTED;
  DestroyWindow(m_window);
  // Cleared so that Activate can run again and the destructor does not destroy the window twice.
  m_window = nullptr;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CPlaceholderPage::GetPageInfo(PROPPAGEINFO* info) {
  if (!info) return E_POINTER;
  char title[64] = "kv:wahwah";
  LoadStringA(KitModule(), kTitleString, title, sizeof(title));
  // Length -1 counts the terminator too: "kv:wahwah" needs 10 characters, so 20 bytes are
  // allocated.
  const int chars = MultiByteToWideChar(CP_ACP, 0, title, -1, nullptr, 0);
  // The caller frees the title with CoTaskMemFree, hence this allocator. If the conversion fails,
  // one character is still allocated, for an empty title.
  LPOLESTR copy = static_cast<LPOLESTR>(CoTaskMemAlloc(static_cast<SIZE_T>(chars > 0 ? chars : 1) * sizeof(WCHAR)));
  if (!copy) return E_OUTOFMEMORY;
  copy[0] = 0;
  if (chars > 0) MultiByteToWideChar(CP_ACP, 0, title, -1, copy, chars);
  info->cb = sizeof(PROPPAGEINFO);
  info->pszTitle = copy;
  info->size.cx = kPageWidth;
  info->size.cy = kPageHeight;
  info->pszDocString = nullptr;
  info->pszHelpFile = nullptr;
  info->dwHelpContext = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CPlaceholderPage::SetObjects(ULONG count, IUnknown** objects) {
  // A null array is accepted only with a count of zero. The objects are not kept, so no references
  // are taken.
  if (count && !objects) return E_POINTER;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CPlaceholderPage::Show(UINT cmdShow) {
  if (!m_window) return E_UNEXPECTED;
  ShowWindow(m_window, static_cast<int>(cmdShow));
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CPlaceholderPage::Move(LPCRECT rect) {
  if (!rect) return E_POINTER;
  if (!m_window) return E_UNEXPECTED;
  MoveWindow(m_window, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
  return S_OK;
}
