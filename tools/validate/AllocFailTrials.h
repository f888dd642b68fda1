// The allocation-failure walk: each step a host takes (create, connect, run, stream, set
// parameters, add envelopes, save and load the settings, open the page, add a preset) is
// repeated with its first, second, third ... allocation refused until a run reaches no
// more. Each refused call must give its documented error or be refused cleanly, leave the
// filter's state as it was and hold nothing more, and the next call must succeed.
#pragma once
#include "tools/validate/ValidateTrials.h"

void AllocationFailureTrial(TrialContext& c);
