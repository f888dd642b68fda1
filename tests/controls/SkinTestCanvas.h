// A memory DC over a 32-bit top-down DIB section whose pixels the tests read directly.
#pragma once
#include <windows.h>

#include "controls/GdiGuards.h"
#include "controls/SkinDraw.h"

class Canvas {
public:
  Canvas(int width, int height)
      : width_(width),
        height_(height),
        bitmap_(CreateTopDownDib(WindowDc(nullptr).get(), width, height,
                                 reinterpret_cast<void**>(&bits_))),
        memory_(nullptr, bitmap_.get()) {}

  HDC dc() const { return memory_.get(); }
  void Fill(COLORREF c) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) Set(x, y, c);
  }
  void Set(int x, int y, COLORREF c) {
    GdiFlush();
    bits_[y * width_ + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
  COLORREF Pixel(int x, int y) const {
    GdiFlush();
    DWORD p = bits_[y * width_ + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

private:
  int width_, height_;
  DWORD* bits_ = nullptr;  // before bitmap_: the bitmap's creation sets it
  ScopedBitmap bitmap_;
  MemoryDc memory_;
};
