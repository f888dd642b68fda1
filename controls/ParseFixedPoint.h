// Reading a typed value into the engine's integer units (value x 10^decimals).
#pragma once

// The number in text times 10^decimals ("12.34", 1 -> 123); digits past the decimals
// are cut off, text it cannot read gives 0.
int ParseFixedPoint(const char* text, int decimals);
