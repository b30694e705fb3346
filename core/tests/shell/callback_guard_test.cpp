// The shell's callback guard: what a callback gives its C caller, and the line it leaves on the
// standard error stream, when its body throws and when it does not.

#include "shell/callback_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vellumark {
namespace {

struct Case {
  const char* name;
  void (*raise)();            // nullptr: the body ends normally
  const char* expected_line;  // what the guard writes; "" for nothing
};

const Case kCases[] = {
    {"a body that ends", nullptr, ""},
    {"a standard exception", [] { throw std::runtime_error("no room"); },
     "the drop failed: no room\n"},
    {"anything else thrown", [] { throw 42; }, "the drop failed: unknown exception\n"},
};

TEST(CallbackGuard, GivesTheFallbackAndOneLineOnlyWhenTheBodyThrows) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const bool throws = c.raise != nullptr;

    ::testing::internal::CaptureStderr();
    const int value = guarded("the drop", -1, [&c] {
      if (c.raise) c.raise();
      return 7;
    });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected_line);
    EXPECT_EQ(value, throws ? -1 : 7);

    // The fail-closed form runs its safe end only after a throw, and after the body's own steps.
    std::string steps;
    ::testing::internal::CaptureStderr();
    guarded(
        "the drop", [&steps] { steps += "refused"; },
        [&] {
          steps += "began ";
          if (c.raise) c.raise();
          steps += "ended";
        });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected_line);
    EXPECT_EQ(steps, throws ? "began refused" : "began ended");
  }
}

}  // namespace
}  // namespace vellumark
