/*
 * Clears both channels' histories, so no earlier audio rings into a new stream.
 */
#include "engine/WahFilter.h"

void ResetWahFilter(WahCoefficients* c, WahChannel* channel1, WahChannel* channel2) {
  *c = WahCoefficients{1.0, 0.0, 0.0, 0.0, 0.0};
  *channel1 = WahChannel{};
  *channel2 = WahChannel{};
}
