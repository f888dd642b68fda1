// Small guards that give back every GDI object a paint or a measurement takes, on every
// way out. Each is bound to one scope; none can be copied.
#pragma once
#include <windows.h>

// An object the guard created and deletes (a bitmap, a font, a pen); null is allowed.
template <typename Handle>
class ScopedGdiObject {
public:
  explicit ScopedGdiObject(Handle h) : m_handle(h) {}
  ~ScopedGdiObject() {
    if (m_handle) DeleteObject(m_handle);
  }
  ScopedGdiObject(const ScopedGdiObject&) = delete;
  ScopedGdiObject& operator=(const ScopedGdiObject&) = delete;
  Handle get() const { return m_handle; }

private:
  Handle m_handle;
};

using ScopedBitmap = ScopedGdiObject<HBITMAP>;
using ScopedFont = ScopedGdiObject<HFONT>;
using ScopedPen = ScopedGdiObject<HPEN>;
using ScopedBrush = ScopedGdiObject<HBRUSH>;

// A window's DC (null: the screen's) from GetDC, released with the guard.
class WindowDc {
public:
  explicit WindowDc(HWND window) : m_window(window), m_dc(GetDC(window)) {}
  ~WindowDc() {
    if (m_dc) ReleaseDC(m_window, m_dc);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return m_dc; }

private:
  HWND m_window;
  HDC m_dc;
};

// An object selected into a DC for the guard's life; nothing happens for a null DC or
// object, so optional fonts need no branch.
class SelectedObject {
public:
  SelectedObject(HDC dc, HGDIOBJ object)
      : m_dc(dc), m_old(dc && object ? SelectObject(dc, object) : nullptr) {}
  ~SelectedObject() {
    if (m_old) SelectObject(m_dc, m_old);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

private:
  HDC m_dc;
  HGDIOBJ m_old;
};

// A memory DC with one bitmap selected for the life of the object.
class MemoryDc {
public:
  MemoryDc(HDC reference, HBITMAP bitmap) : m_dc(CreateCompatibleDC(reference)), m_bitmap(bitmap) {
    if (m_dc && m_bitmap) m_old = SelectObject(m_dc, m_bitmap);
  }
  ~MemoryDc() {
    if (m_dc) {
      if (m_old) SelectObject(m_dc, m_old);
      DeleteDC(m_dc);
    }
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  bool ok() const { return m_dc && m_bitmap && m_old; }
  HDC get() const { return m_dc; }
  // Deselects the bitmap (GetDIBits wants it free).
  void release() {
    if (m_dc && m_old) SelectObject(m_dc, m_old);
    m_old = nullptr;
  }

private:
  HDC m_dc;
  HBITMAP m_bitmap;
  HGDIOBJ m_old = nullptr;
};
