// Small guards that give back every GDI object a paint or a measurement takes, on every
// way out. Each is bound to one scope; none can be copied.
#pragma once
#include <windows.h>

// An object the guard created and deletes (a bitmap, a font, a pen); null is allowed.
template <typename Handle>
class ScopedGdiObject {
 public:
  explicit ScopedGdiObject(Handle h) : h_(h) {}
  ~ScopedGdiObject() {
    if (h_) DeleteObject(h_);
  }
  ScopedGdiObject(const ScopedGdiObject&) = delete;
  ScopedGdiObject& operator=(const ScopedGdiObject&) = delete;
  Handle get() const { return h_; }

 private:
  Handle h_;
};

using ScopedBitmap = ScopedGdiObject<HBITMAP>;
using ScopedFont = ScopedGdiObject<HFONT>;
using ScopedPen = ScopedGdiObject<HPEN>;

// A window's DC (null: the screen's) from GetDC, released with the guard.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// An object selected into a DC for the guard's life; nothing happens for a null DC or
// object, so optional fonts need no branch.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object)
      : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
  ~SelectedObject() {
    if (old_) SelectObject(dc_, old_);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A memory DC with one bitmap selected for the life of the object.
class MemoryDc {
 public:
  MemoryDc(HDC reference, HBITMAP bitmap) : dc_(CreateCompatibleDC(reference)), bitmap_(bitmap) {
    if (dc_ && bitmap_) old_ = SelectObject(dc_, bitmap_);
  }
  ~MemoryDc() {
    if (dc_) {
      if (old_) SelectObject(dc_, old_);
      DeleteDC(dc_);
    }
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  bool ok() const { return dc_ && bitmap_ && old_; }
  HDC get() const { return dc_; }
  // Deselects the bitmap (GetDIBits wants it free).
  void release() {
    if (dc_ && old_) SelectObject(dc_, old_);
    old_ = nullptr;
  }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_ = nullptr;
};
