// A real top-level window that hosts the controls under test and records what they
// send to their parent.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

struct Notice {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::string senderText;  // the sender's window text when the notice arrived
};

class TestParent {
 public:
  TestParent();
  ~TestParent();
  HWND window() const { return window_; }
  HBITMAP background() const { return background_; }

  // A control of a skinned class, created the way the page does.
  HWND Create(const char* className, DWORD extraStyle, int id, int x, int y, int width,
              int height);
  // Paints the page background bitmap the controls copy under themselves.
  void FillBackground(COLORREF colour);
  // Delivers everything posted so far.
  void Pump();
  std::vector<Notice> TakeNotices();

 private:
  HWND window_ = nullptr;
  HBITMAP background_ = nullptr;
};

// The client area of a window as drawn, row-major.
std::vector<COLORREF> ReadWindowPixels(HWND window, int* width, int* height);
