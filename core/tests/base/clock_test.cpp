#include "base/clock.h"

#include <gtest/gtest.h>

#include "base/fake_clock.h"

namespace vellumark {
namespace {

TEST(Clock, TimeStampsAreWholeSecondsAndZeroBeforeNineteenSeventy) {
  FakeClock clock;
  clock.set_unix_seconds(-5);
  EXPECT_EQ(now_timestamp(clock), "0");
  clock.set_unix_seconds(1234567890);
  EXPECT_EQ(now_timestamp(clock), "1234567890");
}

}  // namespace
}  // namespace vellumark
