// Opens the effect's pages in the system's property frame (OleCreatePropertyFrame), as
// a host does: the pages named by the filter's ISpecifyPropertyPages, over the filter.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <string>

class PageClassAccess {
public:
  PageClassAccess() = default;
  ~PageClassAccess();  // withdraws what Ensure made available
  PageClassAccess(const PageClassAccess&) = delete;
  PageClassAccess& operator=(const PageClassAccess&) = delete;

  // The frame creates each page by class identifier. When the page's server is not
  // registered (the filter came from the DLL beside the tool), the DLL's class object
  // is made known to COM for this process, so the frame finds it all the same.
  bool Ensure(REFCLSID page, std::string* error);

private:
  DWORD m_cookie = 0;
};

// Runs the frame modally on this thread and returns when the user (or CloseFrame) has
// closed it. Messages of the thread's other windows keep being dispatched meanwhile.
bool ShowPropertyFrame(IBaseFilter* filter, const wchar_t* caption, std::string* error);

// The frame's window while it is open on this thread, else null.
HWND FindPropertyFrame();
// Closes it as its Cancel button does.
void CloseFrame(HWND frame);
