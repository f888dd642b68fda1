#include "engine/FastTrig.h"

#include <cmath>

// Out of line so the inline fast path stays small.
void SinCosSlow(double x, double* s, double* c) {
  *s = std::sin(x);
  *c = std::cos(x);
}
