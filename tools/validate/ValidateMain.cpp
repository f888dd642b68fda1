// wahwah-validate: drives the built server with seeded random trials for a given time
// and reports trials and failures per kind. Every failure prints the seed that repeats
// it: wahwah-validate --kind NAME --trial-seed SEED. Every step is bounded by a
// watchdog; a step that overruns (a deadlock) is reported and ends the process.
//   wahwah-validate [--seconds N] [--seed S] [--kind NAME] [--trial-seed S] [--long]
#include <windows.h>
#include <objbase.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/validate/ResourceCounts.h"
#include "tools/validate/ValidateChain.h"
#include "tools/validate/ValidateTrials.h"

namespace {

const DWORD kStepLimitMs = 20000;

struct Watch {
  // Guards kind, step and seed, which the main thread rewrites and the watchdog prints. The
  // watchdog reads deadline without it, so polling does not hold up a running trial.
  CRITICAL_SECTION lock;
  char kind[64] = {};
  char step[96] = {};
  uint64_t seed = 0;
  volatile LONG deadline = 0;  // GetTickCount at which the step overran; 0 when idle
} g_watch;

DWORD WINAPI Watchdog(void*) {
  for (;;) {
    Sleep(200);
    const LONG deadline = g_watch.deadline;
    // The signed difference keeps the test right when the tick count wraps. A step begun at tick
    // 0xFFFFFFF0 gets deadline 0x00004E10; the subtraction gives -20000, still below zero, so the
    // loop goes on sleeping.
    if (deadline == 0 || static_cast<LONG>(GetTickCount() - static_cast<DWORD>(deadline)) < 0)
      continue;
    // Kept until the process ends: a WatchStep call arriving now blocks instead of changing the
    // step name while it is printed.
    EnterCriticalSection(&g_watch.lock);
    std::printf("\nFAIL [%s] seed 0x%016" PRIx64
                ": step \"%s\" did not finish within %lu ms (deadlock)\n",
                g_watch.kind, g_watch.seed, g_watch.step, static_cast<unsigned long>(kStepLimitMs));
    std::printf("repeat with: wahwah-validate --kind %s --trial-seed 0x%016" PRIx64 "\n",
                g_watch.kind, g_watch.seed);
    std::fflush(stdout);
    // Ends the process without flushing stdio, hence the fflush before it. Exit code 3 sets an
    // overrun apart from the 0, 1 and 2 that main returns.
    TerminateProcess(GetCurrentProcess(), 3);
  }
}

struct KindReport {
  long trials = 0, failures = 0, skipped = 0;
  DWORD ms = 0;
  std::string skipReason;
};

// Derives a trial's seed from the run seed and the trial's index alone, so the same --seed gives
// the same sequence of trial seeds. Which kind receives a given seed still depends on timing, so a
// failure prints both.
uint64_t Mix(uint64_t seed, uint64_t index) {
  Rng rng(seed ^ (index * 0xD1B54A32D192ED03ull));
  return rng.Next();
}

int FindKind(const char* name) {
  for (int i = 0; i < kTrialKindCount; ++i)
    if (std::strcmp(kTrialKinds[i].name, name) == 0) return i;
  return -1;
}

void Usage() {
  std::fprintf(stderr,
               "usage: wahwah-validate [--seconds N] [--seed S] [--kind NAME] [--trial-seed S] "
               "[--long]\nkinds:");
  for (int i = 0; i < kTrialKindCount; ++i) std::fprintf(stderr, " %s", kTrialKinds[i].name);
  std::fprintf(stderr, "\n");
}

}  // namespace

// Starts a fresh 20000 ms for the named step, so the limit bounds one step and not a whole trial.
// The lock must be initialised first; names longer than 95 characters are cut.
void WatchStep(const char* what) {
  EnterCriticalSection(&g_watch.lock);
  std::snprintf(g_watch.step, sizeof g_watch.step, "%s", what);
  g_watch.deadline = static_cast<LONG>(GetTickCount() + kStepLimitMs);
  LeaveCriticalSection(&g_watch.lock);
}

int main(int argc, char** argv) {
  double seconds = 600;
  uint64_t seed = static_cast<uint64_t>(GetTickCount()) * 0x9E3779B97F4A7C15ull;
  int onlyKind = -1;
  bool oneTrial = false, longRun = false;
  uint64_t trialSeed = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--seconds" && hasValue) {
      seconds = std::atof(argv[++i]);
    } else if (a == "--seed" && hasValue) {
      // Base 0 accepts decimal as well as the 0x form that the failure lines print, so a printed
      // seed can be pasted back.
      seed = std::strtoull(argv[++i], nullptr, 0);
    } else if (a == "--kind" && hasValue) {
      onlyKind = FindKind(argv[++i]);
      if (onlyKind < 0) {
        Usage();
        return 2;
      }
    } else if (a == "--trial-seed" && hasValue) {
      trialSeed = std::strtoull(argv[++i], nullptr, 0);
      oneTrial = true;
    } else if (a == "--long") {
      longRun = true;
    } else {
      Usage();
      return 2;
    }
  }
  // A trial seed means nothing without its kind, because each kind draws different things from the
  // same random sequence.
  if (oneTrial && onlyKind < 0) {
    Usage();
    return 2;
  }
  InitializeCriticalSection(&g_watch.lock);
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (!Server().getClassObject || !Server().canUnloadNow) {
    std::printf("wahwah-validate: the server %s beside the validator cannot be loaded\n",
                "kvWahwahDX.dll");
    return 2;
  }
  CloseHandle(CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr));
  std::printf("wahwah-validate: seed 0x%016" PRIx64 ", %.0f s%s\n", seed, oneTrial ? 0.0 : seconds,
              longRun ? ", long trials" : "");
  std::fflush(stdout);

  std::vector<KindReport> reports(static_cast<size_t>(kTrialKindCount));
  // Taken once the server is loaded and the watchdog runs, so neither shows up as growth in the
  // final line.
  const ResourceCounts atStart = CountResources();
  const DWORD start = GetTickCount();
  const DWORD limitMs = static_cast<DWORD>(seconds * 1000.0);
  long failures = 0;
  for (uint64_t index = 0;; ++index) {
    if (oneTrial && index > 0) break;
    // Time alone does not end the run. Even with --seconds 0 the six kinds get six trials, and
    // since a finished trial is charged at least 1 ms, those six go to six different kinds unless
    // --kind fixes one.
    if (!oneTrial && GetTickCount() - start >= limitMs &&
        index >= static_cast<uint64_t>(kTrialKindCount))
      break;
    // Each kind gets an equal share of the time: the next trial is of the kind that has
    // run for the shortest time so far.
    int kind = onlyKind;
    if (kind < 0) {
      kind = 0;
      for (int k = 1; k < kTrialKindCount; ++k)
        if (reports[static_cast<size_t>(k)].ms < reports[static_cast<size_t>(kind)].ms) kind = k;
    }
    const uint64_t s = oneTrial ? trialSeed : Mix(seed, index);
    EnterCriticalSection(&g_watch.lock);
    std::snprintf(g_watch.kind, sizeof g_watch.kind, "%s", kTrialKinds[kind].name);
    g_watch.seed = s;
    LeaveCriticalSection(&g_watch.lock);
    WatchStep("start");
    TrialContext context(s);
    context.longRun = longRun;
    const DWORD trialStart = GetTickCount();
    kTrialKinds[kind].run(context);
    g_watch.deadline = 0;
    KindReport& r = reports[static_cast<size_t>(kind)];
    // The extra millisecond charges trials shorter than a clock tick. Without it a quick kind
    // would stay at 0 and be picked again and again, starving the others.
    r.ms += GetTickCount() - trialStart + 1;
    ++r.trials;
    // Failure is tested first, so a trial that both failed and skipped counts as failed.
    if (!context.failure.empty()) {
      ++r.failures;
      ++failures;
      std::printf("FAIL [%s] seed 0x%016" PRIx64 ": %s\n", kTrialKinds[kind].name, s,
                  context.failure.c_str());
      std::printf("repeat with: wahwah-validate --kind %s --trial-seed 0x%016" PRIx64 "\n",
                  kTrialKinds[kind].name, s);
      std::fflush(stdout);
    } else if (!context.skipped.empty()) {
      ++r.skipped;
      r.skipReason = context.skipped;
    }
  }
  const double elapsed = (GetTickCount() - start) / 1000.0;
  const HRESULT unload = Server().canUnloadNow();
  const ResourceCounts atEnd = CountResources();

  std::printf("\n%-30s %8s %8s %8s %8s\n", "kind", "trials", "failed", "skipped", "seconds");
  long trials = 0;
  for (int i = 0; i < kTrialKindCount; ++i) {
    const KindReport& r = reports[static_cast<size_t>(i)];
    trials += r.trials;
    std::printf("%-30s %8ld %8ld %8ld %8.1f%s%s\n", kTrialKinds[i].name, r.trials, r.failures,
                r.skipped, r.ms / 1000.0, r.skipped ? "  (" : "",
                r.skipped ? (r.skipReason + ")").c_str() : "");
  }
  std::printf("%-30s %8ld %8ld\n", "all", trials, failures);
  std::printf(
      "run length %.1f s; resources at start/end: handles %ld/%ld, GDI %ld/%ld, windows %ld/%ld, "
      "heap %lld/%lld bytes\n",
      elapsed, atStart.handles, atEnd.handles, atStart.gdiObjects, atEnd.gdiObjects,
      atStart.windows, atEnd.windows, atStart.heapBytes, atEnd.heapBytes);
  // Judged after the table is printed, so this failure changes the verdict and exit code but not
  // the "all" row. The resource counts above are only reported here; the flat-resources trial is
  // what judges growth.
  if (unload != S_OK) {
    std::printf("FAIL: DllCanUnloadNow is 0x%08lX at the end\n",
                static_cast<unsigned long>(unload));
    ++failures;
  }
  std::printf("%s\n", failures ? "VALIDATION FAILED" : "validation passed");
  std::fflush(stdout);
  CoUninitialize();
  return failures ? 1 : 0;
}
