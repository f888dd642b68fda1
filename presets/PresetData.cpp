/*
 * Converts between a preset's comma-separated text and the parameter block. Reading stops at the
 * first thing that does not fit the list and keeps the values already stored; writing produces the
 * whole list or leaves an empty string.
 */
#include "presets/PresetData.h"

#include <limits.h>
#include <stdio.h>

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One "%d" field: blanks, an optional sign, at least one digit. Values beyond the
// 32-bit range are held at its ends rather than wrapped.
bool ReadInteger(const char*& p, INT32* value) {
  // Work on a copy, so p moves only when a number was read.
  const char* s = p;
  while (IsBlank(*s)) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = (*s++ == '-');
  if (*s < '0' || *s > '9') return false;
  // Growth stops once the value passes INT_MAX, which keeps it inside 64 bits: 99999999999 stays
  // at 9999999999 and is then held at 2147483647. The remaining digits are still consumed.
  long long magnitude = 0;
  for (; *s >= '0' && *s <= '9'; ++s)
    if (magnitude <= INT_MAX) magnitude = magnitude * 10 + (*s - '0');
  long long signedValue = negative ? -magnitude : magnitude;
  if (signedValue > INT_MAX) signedValue = INT_MAX;
  if (signedValue < INT_MIN) signedValue = INT_MIN;
  *value = static_cast<INT32>(signedValue);
  p = s;
  return true;
}

}  // namespace

int PresetValueCount(int version) {
  return version == kPresetDataVersion ? int(kParamCount) : int(kPresetOldValueCount);
}

int ApplyPresetData(const char* data, int version, ParamBlock* block) {
  if (!block) return 0;
  // Set before data is checked, so even a null list changes Mix here.
  if (version != kPresetDataVersion) block->v[kPresetMixIndex] = kPresetOldMix;
  if (!data) return 0;
  const int wanted = PresetValueCount(version);
  const char* p = data;
  int taken = 0;
  while (taken < wanted) {
    if (taken > 0) {
      // The comma must follow the digits directly: "5, 6" gives two values, but "5 ,6" gives one.
      if (*p != ',') break;
      ++p;
    }
    INT32 value;
    if (!ReadInteger(p, &value)) break;
    block->v[taken++] = value;
  }
  return taken;
}

bool FormatPresetData(const ParamBlock& block, char* out, size_t size) {
  if (!out || size == 0) return false;
  const INT32* v = block.v;
  int written =
      snprintf(out, size, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", (int)v[0], (int)v[1],
               (int)v[2], (int)v[3], (int)v[4], (int)v[5], (int)v[6], (int)v[7], (int)v[8],
               (int)v[9], (int)v[10], (int)v[11], (int)v[12], (int)v[13]);
  // snprintf returns the length without the terminator, so written == size already means the last
  // character was cut off.
  if (written < 0 || static_cast<size_t>(written) >= size) {
    out[0] = '\0';
    return false;
  }
  return true;
}
