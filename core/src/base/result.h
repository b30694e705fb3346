#pragma once
// Expected failures travel as values: a Result holds either the value or the message text that
// the command finally rejects with (Russian for the program's own failures).

#include <string>
#include <tl/expected.hpp>

namespace vellumark {

template <class T>
using Result = tl::expected<T, std::string>;

// Builds the failure side of a Result: `return fail("...");`.
inline tl::unexpected<std::string> fail(std::string message) {
  return tl::unexpected<std::string>(std::move(message));
}

}  // namespace vellumark
