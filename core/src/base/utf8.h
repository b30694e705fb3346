#pragma once
// The one check of UTF-8 sequences that every reader of outside text shares: the JSON text
// reader, the page server's percent-decoding and the text helpers of the path rules.

#include <cstddef>
#include <string_view>

namespace vellumark {

// What starts at one byte of a text.
struct Utf8Step {
  // For a well-formed sequence its whole length (1 to 4 bytes). For a broken one the length of
  // its longest well-formed beginning: 0 when the first byte cannot start a sequence, otherwise
  // the lead byte plus the continuation bytes that fit before the fault or the text's end.
  std::size_t length = 0;
  bool valid = false;  // a complete, well-formed sequence: no over-long form, no surrogate,
                       // nothing above U+10FFFF
};

// Looks at the sequence that starts at byte `pos` of `text`. Requires pos < text.size().
Utf8Step utf8_step(std::string_view text, std::size_t pos);

}  // namespace vellumark
