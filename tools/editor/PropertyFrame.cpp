/*
 * Asks a filter for the classes of its property pages, makes sure COM can create each of them, and
 * shows them in the system's modal frame. ShowPropertyFrame keeps one PageClassAccess per page, so
 * a class registered for the occasion stays known until the frame has closed. That call blocks, so
 * FindPropertyFrame and CloseFrame are of use to code that runs on the same thread from the
 * frame's message loop.
 */
#include "tools/editor/PropertyFrame.h"
#include <ocidl.h>
#include <olectl.h>
#include <wrl/client.h>
#include <memory>
#include <new>
#include "tools/render/EffectFactory.h"
#include "tools/render/TextUtil.h"

using Microsoft::WRL::ComPtr;

namespace {

// The pages' CLSIDs in task memory, freed with the object.
struct PageList {
  // Zeroed, so that the destructor frees a null pointer, which does nothing, when GetPages
  // supplied no list.
  CAUUID ids = {};
  ~PageList() { CoTaskMemFree(ids.pElems); }
};

// The frame is a dialog with a tab control; a message box or another dialog of the
// page on the same thread has none.
BOOL CALLBACK FindFrameWindow(HWND window, LPARAM found) {
  char name[16] = {};
  if (IsWindowVisible(window) && GetClassNameA(window, name, sizeof name) > 0 &&
      lstrcmpA(name, "#32770") == 0 && FindWindowExA(window, nullptr, "SysTabControl32", nullptr)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

PageClassAccess::~PageClassAccess() {
  if (m_cookie) CoRevokeClassObject(m_cookie);
}

bool PageClassAccess::Ensure(REFCLSID page, std::string* error) {
  ComPtr<IClassFactory> factory;
  if (SUCCEEDED(CoGetClassObject(page, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                 reinterpret_cast<void**>(factory.GetAddressOf()))))
    return true;  // registered: the frame finds it by itself
  HRESULT hr = GetClassObjectBesideTool(page, factory.GetAddressOf(), error);
  if (FAILED(hr)) return false;
  hr = CoRegisterClassObject(page, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                             &m_cookie);
  if (FAILED(hr)) {
    // Keeps the destructor from revoking a registration that was never made.
    m_cookie = 0;
    *error = "cannot make the editor page's class known to COM: " + HResultText(hr);
    return false;
  }
  return true;
}

bool ShowPropertyFrame(IBaseFilter* filter, const wchar_t* caption, std::string* error) {
  ComPtr<ISpecifyPropertyPages> specify;
  HRESULT hr = filter->QueryInterface(IID_ISpecifyPropertyPages,
                                      reinterpret_cast<void**>(specify.GetAddressOf()));
  if (FAILED(hr)) {
    *error = "the filter names no property pages: " + HResultText(hr);
    return false;
  }
  PageList pages;
  hr = specify->GetPages(&pages.ids);
  // An empty list counts as a failure too; hr holds no error then, so E_FAIL is reported.
  if (FAILED(hr) || pages.ids.cElems == 0) {
    *error = "the filter names no property pages: " + HResultText(FAILED(hr) ? hr : E_FAIL);
    return false;
  }
  const ULONG count = pages.ids.cElems;
  // If Ensure fails for a later page, the early return destroys this array, which revokes the
  // classes registered for the pages before it.
  std::unique_ptr<PageClassAccess[]> access(new (std::nothrow) PageClassAccess[count]);
  if (!access) {
    *error = "out of memory";
    return false;
  }
  for (ULONG i = 0; i < count; ++i)
    if (!access[i].Ensure(pages.ids.pElems[i], error)) return false;

  IUnknown* objects[1] = {filter};
  hr = OleCreatePropertyFrame(nullptr, 0, 0, caption, 1, objects, count, pages.ids.pElems,
                              GetUserDefaultLCID(), 0, nullptr);
  if (FAILED(hr)) {
    *error = "the system's property frame does not open: " + HResultText(hr);
    return false;
  }
  return true;
}

HWND FindPropertyFrame() {
  HWND found = nullptr;
  // Stopping at a match makes this call return FALSE, so found alone tells the result.
  EnumThreadWindows(GetCurrentThreadId(), FindFrameWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

void CloseFrame(HWND frame) {
  // Posted, not sent: the caller returns first and the frame closes from its own message loop.
  if (frame) PostMessageW(frame, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}
