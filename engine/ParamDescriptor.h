// The automation descriptor of one parameter, from which the automation object
// initialises its envelopes. Built from the parameter table (ParamTable).
#pragma once
#include <windows.h>
#include <medparam.h>

struct ParamDescriptor {
  MP_PARAMINFO info;  // mpType, mopCaps, min/max/neutral, unit text, label
  float internalMin;  // the range into which info's min..max is mapped
  float internalMax;
  const WCHAR* enumText;  // comma-separated enumeration values, or null
};
static_assert(sizeof(MP_PARAMINFO) == 148, "MP_PARAMINFO is 148 bytes");
// 160 bytes in the 32-bit build; the text pointer makes it 168 in the 64-bit one. The
// table lives in memory only, so the two builds need not agree.
static_assert(sizeof(ParamDescriptor) == (sizeof(void*) == 4 ? 160 : 168),
              "ParamDescriptor is MP_PARAMINFO, two floats and a pointer");

// One descriptor per parameter index, 0..13.
extern const ParamDescriptor kParamDescriptors[14];
