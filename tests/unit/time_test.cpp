/*
 * Checks that now_millis has the magnitude of milliseconds, not seconds or microseconds.
 */
#include <gtest/gtest.h>

#include "util/time.h"

TEST(NowMillis, ThirteenDigitsToday) {
  EXPECT_EQ(std::to_string(vorlek::now_millis()).size(), 13u);
}
