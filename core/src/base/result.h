#pragma once
// Expected failures travel as values: a Result holds either the value or the Failure
// (base/failure.h): the text the command finally rejects with (Russian for the program's own
// failures) and the trail the program's log keeps.

#include <tl/expected.hpp>

#include "base/failure.h"

namespace vellumark {

template <class T>
using Result = tl::expected<T, Failure>;

// Builds the failure side of a Result: `return fail("...");`, or passes a failure on whole:
// `return fail(step.error());`.
inline tl::unexpected<Failure> fail(Failure failure) {
  return tl::unexpected<Failure>(std::move(failure));
}

}  // namespace vellumark
