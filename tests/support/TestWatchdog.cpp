/*
 * A gtest listener arms a deadline as each test starts and disarms it as the test ends, while one
 * background thread polls that state under a shared lock. If the deadline passes while armed, the
 * polling thread ends the process, since the test's own thread may be stuck.
 */
#include "tests/support/TestWatchdog.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>

namespace {

class Watchdog : public ::testing::EmptyTestEventListener {
public:
  void OnTestStart(const ::testing::TestInfo& info) override {
    EnsureThread();
    EnterCriticalSection(&m_lock);
    m_name = std::string(info.test_suite_name()) + "." + info.name();
    m_deadline = GetTickCount() + kTestWatchdogMs;
    m_armed = true;
    LeaveCriticalSection(&m_lock);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    EnterCriticalSection(&m_lock);
    m_armed = false;
    LeaveCriticalSection(&m_lock);
  }

private:
  void EnsureThread() {
    // The lock must be initialized before the thread that enters it exists; later tests find
    // m_thread set and reuse both.
    if (m_thread) return;
    InitializeCriticalSection(&m_lock);
    m_thread = CreateThread(nullptr, 0, &Watchdog::Watch, this, 0, nullptr);
  }
  static DWORD WINAPI Watch(void* self) {
    Watchdog* w = static_cast<Watchdog*>(self);
    for (;;) {
      Sleep(250);
      EnterCriticalSection(&w->m_lock);
      // The signed difference survives the tick counter's wrap: a deadline of 0x10 seen at
      // 0xFFFFFFF0 gives -32, which is not late.
      const bool late = w->m_armed && static_cast<LONG>(GetTickCount() - w->m_deadline) > 0;
      const std::string name = w->m_name;
      LeaveCriticalSection(&w->m_lock);
      if (late) {
        std::string what =
            name + " did not finish within " + std::to_string(kTestWatchdogMs / 1000) + " s";
        TestWatchdogAbandon(what.c_str());
      }
    }
  }

  CRITICAL_SECTION m_lock;
  HANDLE m_thread = nullptr;
  std::string m_name;
  DWORD m_deadline = 0;
  bool m_armed = false;
};

// gtest_main provides main(); the listener joins before it runs the tests.
const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
  return true;
}();

}  // namespace

void TestWatchdogAbandon(const char* what) {
  std::fprintf(stderr, "\n[  HUNG    ] %s; ending the test program\n", what);
  std::fflush(stderr);
  std::fflush(stdout);
  // Runs no exit handlers or static destructors, which could block on a lock that a stuck thread
  // holds, so the streams are flushed by hand first.
  TerminateProcess(GetCurrentProcess(), 3);
  for (;;) Sleep(INFINITE);
}
