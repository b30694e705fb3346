#pragma once
// A check of how deep arrays and objects nest in JSON text, made before any value is built from
// it: the values the core builds are copied, compared and written out recursively, so text from
// outside is refused when it nests deeper than those steps can safely follow.

#include <cstddef>
#include <string_view>

namespace vellumark {

// Whether the arrays and objects of `text` nest at most `limit` levels deep. Reads the text once
// and builds nothing; brackets inside strings do not count. Malformed text is measured the same
// way: an opening bracket counts until its closing one, so text that never closes is as deep as
// its open brackets.
bool nesting_within(std::string_view text, std::size_t limit);

}  // namespace vellumark
