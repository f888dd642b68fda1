// The preset data list: the parameters as signed decimal integers separated by
// single commas, in parameter index order. Version 3 carries all fourteen; every
// other version carries thirteen (Mode to Output) and Mix is taken as 100.
#pragma once
#include <stddef.h>
#include "IQvPlugInProp.h"

enum {
  kPresetDataVersion = 3,     // the version the system writes
  kPresetOldValueCount = 13,  // values of a list of any other version
  kPresetOldMix = 100,        // Mix of a list of any other version
  kPresetMixIndex = 13
};

// Fourteen for version 3, thirteen for any other version.
int PresetValueCount(int version);

// Reads the list as "%d,%d,..." with as many fields as the version carries and
// stores each value read into block->v in index order; a list that ends early or
// holds something else than a number leaves the parameters it does not reach as
// they were. For versions other than 3, Mix becomes 100. Values beyond the 32-bit
// range are held at its ends (the engine clamps to the parameter's range later).
// Returns the number of values taken from the list.
int ApplyPresetData(const char* data, int version, ParamBlock* block);

// Writes a version-3 list of the block's fourteen values; returns false when it
// does not fit into size bytes (out then holds an empty text).
bool FormatPresetData(const ParamBlock& block, char* out, size_t size);
