// Prints the engine's parameter table in host units, one line per parameter:
//   NAME MIN MAX DEFAULT INTEGER(0|1) ENUM(0|1) UNIT
// the reference the host tests compare the hosts' parameter lists with.
#include <cstdio>

#include "engine/ParamTable.h"
#include "plugin/HostParams.h"

int main() {
  for (int i = 0; i < kParamCount; ++i) {
    const ParamInfo& p = kParams[i];
    std::printf("%s %.9g %.9g %.9g %d %d %s\n", p.label, HostValue(i, p.minValue),
                HostValue(i, p.maxValue), HostValue(i, p.initialValue), p.perUnit == 1 ? 1 : 0,
                i == kParamMode ? 1 : 0, p.unit[0] ? p.unit : "-");
  }
  return 0;
}
