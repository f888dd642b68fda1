// The peak readout under the input meters: two levels spread over 55 pixels.
#pragma once
#include <windows.h>

#include <stddef.h>

// The readout of two levels in tenths of a dB ("-12.3", "-Inf" below -99.9) separated
// by spaces that spread them over 55 pixels in the given font, written into text
// (textSize bytes, always terminated).
void FormatPeakPair(HWND window, HFONT font, char* text, size_t textSize, int left, int right);
