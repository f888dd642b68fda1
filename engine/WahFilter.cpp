#include "engine/WahFilter.h"

void ResetWahFilter(WahCoefficients* c, WahChannel* channel1, WahChannel* channel2) {
  *c = WahCoefficients{1.0, 0.0, 0.0, 0.0, 0.0};
  *channel1 = WahChannel{};
  *channel2 = WahChannel{};
}

bool WahChannelRunaway(const WahChannel& channel) {
  const double values[] = {channel.x1, channel.x2, channel.y1, channel.y2,
                           channel.ap, channel.yp, channel.s};
  for (double v : values)
    if (!(v < kRunawayLimit && v > -kRunawayLimit)) return true;  // NaN fails both
  return false;
}
