// The validator's trial kinds. Each trial draws everything it does from its own seed, so
// a failing trial is repeated by running its kind with that seed.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// splitmix64: small, fast and the same everywhere.
class Rng {
public:
  explicit Rng(uint64_t seed) : m_state(seed) {}
  uint64_t Next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t n) { return n ? static_cast<uint32_t>(Next() % n) : 0; }
  int Between(int lo, int hi) {
    return lo + static_cast<int>(Below(static_cast<uint32_t>(hi - lo + 1)));
  }
  bool Chance(uint32_t percent) { return Below(100) < percent; }
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }

private:
  uint64_t m_state;
};

enum class TrialResult { kPassed, kFailed, kSkipped };

struct TrialContext {
  explicit TrialContext(uint64_t s) : seed(s), rng(s) {}
  uint64_t seed;
  Rng rng;
  std::string failure;   // the first failure, empty while the trial holds
  std::string skipped;   // why the trial could not run, when it could not
  bool longRun = false;  // the long form: bigger and longer trials
  // Records a failure (the first one is kept); false, so checks can read as conditions.
  bool Fail(const char* format, ...);
};

// Called by trials between steps; the watchdog ends the process when a step overruns.
void WatchStep(const char* what);

typedef void (*TrialFunction)(TrialContext& context);
struct TrialKind {
  const char* name;
  TrialFunction run;
};
extern const TrialKind kTrialKinds[];
extern const int kTrialKindCount;
