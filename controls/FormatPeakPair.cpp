/*
 * Formats each level on its own, measures both texts in the given font and turns the pixels left
 * over into padding spaces between them.
 */
#include "controls/FormatPeakPair.h"

#include <stdio.h>

#include "controls/GdiGuards.h"

namespace {

enum { kReadoutWidth = 55, kLevelChars = 16 };

void FormatLevel(char* out, size_t size, int tenths) {
  if (tenths < -999)
    snprintf(out, size, "-Inf");
  else
    snprintf(out, size, "%.1f", tenths / 10.0);
}

}  // namespace

void FormatPeakPair(HWND window, HFONT font, char* text, size_t textSize, int left, int right) {
  if (!text || textSize == 0) return;
  char leftText[kLevelChars], rightText[kLevelChars];
  FormatLevel(leftText, sizeof leftText, left);
  FormatLevel(rightText, sizeof rightText, right);

  // Without a DC both widths stay 0 and the gap becomes 55 / 3 = 18 spaces.
  SIZE leftSize = {}, rightSize = {};
  WindowDc dc(window);
  if (dc.get()) {
    SelectedObject selected(dc.get(), font);
    GetTextExtentPoint32A(dc.get(), leftText, lstrlenA(leftText), &leftSize);
    GetTextExtentPoint32A(dc.get(), rightText, lstrlenA(rightText), &rightSize);
  }
  // A space counts as 3 pixels: widths of 24 and 20 leave 11, hence 3 spaces.
  int gap = (kReadoutWidth - leftSize.cx - rightSize.cx) / 3;  // truncates toward zero
  if (gap < 1) gap = 1;
  snprintf(text, textSize, "%s%*s%s", leftText, gap, "", rightText);
}
