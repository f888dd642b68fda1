// The automation descriptors, one per parameter, made from the parameter table.
#include "engine/ParamDescriptor.h"

#include "engine/ParamTable.h"

namespace {

constexpr ParamDescriptor MakeDescriptor(const ParamInfo& p) {
  ParamDescriptor d{};
  d.info.mpType = MPT_FLOAT;
  d.info.mopCaps = MP_CAPS_CURVE_JUMP;
  d.info.mpdMinValue = 0.0f;
  d.info.mpdMaxValue = 1.0f;
  d.info.mpdNeutralValue = p.neutral;
  for (int i = 0; i < 31 && p.label[i] != '\0'; ++i)
    d.info.szLabel[i] = static_cast<WCHAR>(p.label[i]);
  d.internalMin = 0.0f;
  d.internalMax = 1.0f;
  d.enumText = nullptr;
  return d;
}

}  // namespace

// Made when the module loads, before any automation object can read them.
extern const ParamDescriptor kParamDescriptors[kParamCount] = {
    MakeDescriptor(kParams[0]),  MakeDescriptor(kParams[1]),  MakeDescriptor(kParams[2]),
    MakeDescriptor(kParams[3]),  MakeDescriptor(kParams[4]),  MakeDescriptor(kParams[5]),
    MakeDescriptor(kParams[6]),  MakeDescriptor(kParams[7]),  MakeDescriptor(kParams[8]),
    MakeDescriptor(kParams[9]),  MakeDescriptor(kParams[10]), MakeDescriptor(kParams[11]),
    MakeDescriptor(kParams[12]), MakeDescriptor(kParams[13]),
};
