#include "controls/ParseFixedPoint.h"

#include <wctype.h>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int ParseFixedPoint(const char* text, int decimals) {
  if (!text) return 0;
  const char* p = text;
  while (*p && iswspace(static_cast<wint_t>(static_cast<unsigned char>(*p)))) ++p;
  const bool negative = *p == '-';
  if (negative) ++p;
  // Unsigned arithmetic: a value too long for 32 bits wraps instead of being undefined.
  unsigned value = 0;
  while (IsDigit(*p)) value = value * 10u + static_cast<unsigned>(*p++ - '0');
  for (int i = 0; i < decimals; ++i) value *= 10u;
  if (*p == '.' && decimals > 0) {
    ++p;
    // Exactly `decimals` places: a missing digit counts as 0 and is not consumed, so
    // "1.5" with 2 decimals is 150; further digits are cut off, not rounded.
    unsigned fraction = 0;
    for (int i = 0; i < decimals; ++i) {
      fraction *= 10u;
      if (IsDigit(*p)) fraction += static_cast<unsigned>(*p++ - '0');
    }
    value += fraction;
  }
  return static_cast<int>(negative ? 0u - value : value);
}
