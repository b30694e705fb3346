#pragma once
// Expected failures travel as values: a Result holds either the value or the Failure
// (base/failure.h): the text the command finally rejects with (Russian for the program's own
// failures) and the trail the program's log keeps.

#include <string_view>
#include <tl/expected.hpp>
#include <type_traits>
#include <utility>

#include "base/failure.h"

namespace vellumark {

template <class T>
using Result = tl::expected<T, Failure>;

// Builds the failure side of a Result: `return fail("...");`, or passes a failure on whole:
// `return fail(step.error());`.
inline tl::unexpected<Failure> fail(Failure failure) {
  return tl::unexpected<Failure>(std::move(failure));
}

// Runs `body`, a function that gives a Result, as the step `step` of its caller ("restore
// /a/b.db"): a failure it gives names the step first in its trail; its text stays as it is.
template <class Body>
auto within_step(std::string_view step, Body&& body) -> std::invoke_result_t<Body> {
  auto result = std::forward<Body>(body)();
  if (!result) return fail(std::move(result.error()).within(step));
  return result;
}

}  // namespace vellumark
