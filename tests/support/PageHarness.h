// The editor page as a host meets it: the built DLL's filter and page, the page
// activated into a window of the test (or found in the system's property frame), and
// the small helpers the editor tests and the editor benchmark share.
#pragma once
#include <functional>
#include <windows.h>
#include <ocidl.h>
#include <strmif.h>
#include <string>
#include "IQvPlugInProp.h"
#include "tests/support/UnixCommand.h"  // RunUnix, HaveXdotool

// A filter and a page from the DLL beside the test program; the page is activated into
// a visible top-level window of the test thread.
struct PageUnderTest {
  IBaseFilter* filter = nullptr;
  IQvPlugInProp* engine = nullptr;
  IPropertyPage* page = nullptr;
  HWND parent = nullptr;
  HWND window = nullptr;  // the page's dialog

  // connectFirst: SetObjects before Activate (the frame's order), else after.
  bool Open(bool connectFirst = true);
  // Activate (after SetObjects when connected) into the parent, again; show: and paint.
  bool Activate(bool show = true);
  void Deactivate();
  void Close();  // deactivates, disconnects, releases (the parent stays for the next page)

  HWND Control(int id) const { return GetDlgItem(window, id); }
  std::string Text(int id) const;
  int SliderValue(int id) const;
  int Param(int index) const;
  void SetParam(int index, int value, BOOL fromEditor = FALSE) const;
  // Every control redisplayed, as after a project load (engine notification 100).
  void RefreshAll() const;
  void Tick(int count = 1) const;        // the refresh timer's message, count times
  void Command(int id, int code) const;  // WM_COMMAND as the control would send it
  // A real click through the control's window procedure (press and release inside).
  void ClickButton(int id) const;
  bool Lit(int id) const;
};

// Creates a filter through the DLL's class factory.
IBaseFilter* NewFilter();
// Creates the page object through the DLL's class factory; null on failure.
IPropertyPage* NewPage();

// Handles the messages waiting on this thread, for about ms milliseconds.
void PumpMessages(DWORD ms);
// Handles messages until done() holds or timeoutMs passed (pointer input from another
// process arrives late on a busy machine); then for settleMs more. Returns done().
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs, DWORD settleMs = 100);

// Waits (pumping) up to timeoutMs for a top-level window of this process titled title
// (or whose class is className when title is null); null on timeout.
HWND WaitForWindow(const char* className, const char* title, DWORD timeoutMs);

// The page dialog inside a frame (the window holding control 10110), or null.
HWND FindPageWindow(HWND frame);

// A press at from (screen coordinates), two moves by dx, dy with pauses, and the release,
// as a person drags: xdotool's exit code.
int DragWithPointer(POINT from, int dx, int dy);
// "x y" for an xdotool command line.
std::string At(POINT p);

// Top-level windows of this process (GDI objects and kernel handles:
// tools/validate/ResourceCounts.h, counted the slow sure way).
int CountProcessWindows();
