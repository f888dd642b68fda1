/*
 * Checks that the test program can call Windows, compute in double precision and run a thread.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <cmath>
#include <thread>
TEST(Smoke, RunsUnderWine) {
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
  double x = 0.1; double y = x * 3.0; EXPECT_EQ(y, 0.30000000000000004);
  std::thread t([]{}); t.join();
}
