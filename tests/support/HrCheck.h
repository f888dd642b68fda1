// HRESULT checks for gtest that print both codes in hex.
#pragma once
#include <windows.h>
#include <cstdio>
#include <gtest/gtest.h>

// The codes must match exactly, so S_FALSE fails where S_OK is expected although both mean
// success. gtest passes the source text of both arguments first; only the call's text goes into
// the message.
inline ::testing::AssertionResult HrEqual(const char*, const char* callText, HRESULT expected,
                                          HRESULT actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  char text[64];
  std::snprintf(text, sizeof(text), "0x%08lX, expected 0x%08lX", static_cast<unsigned long>(actual),
                static_cast<unsigned long>(expected));
  return ::testing::AssertionFailure() << callText << " returned " << text;
}
#define EXPECT_HR(expected, call) EXPECT_PRED_FORMAT2(HrEqual, expected, call)
#define ASSERT_HR(expected, call) ASSERT_PRED_FORMAT2(HrEqual, expected, call)
