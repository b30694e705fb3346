#pragma once
// How a test prints a failure (`ASSERT_TRUE(done) << done.error();`, gtest's own messages): its
// text for the broker and its trail for the log, both, so a failing test says what failed where.
// For tests only: the program never turns a failure into one plain text.

#include <ostream>

#include "base/failure.h"

namespace vellumark {

inline std::ostream& operator<<(std::ostream& out, const Failure& failure) {
  return out << "«" << failure.text << "» (trail: " << failure.trail << ")";
}

inline void PrintTo(const Failure& failure, std::ostream* out) { *out << failure; }

}  // namespace vellumark
