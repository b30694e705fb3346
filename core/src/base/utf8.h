#pragma once
// The one reading of UTF-8 that every reader of outside text shares: the JSON text reader, the
// page server's percent-decoding, the path and name rules and the texts shown to the user.
//
// A broken sequence is always taken as one piece: its longest well-formed beginning (the lead
// byte and the continuation bytes that fit before the fault), or a single byte that cannot start
// a sequence. Decoding gives U+FFFD for each piece and repairing writes one U+FFFD for each, the
// replacement that browsers and Unicode's own recommendation use.

#include <cstddef>
#include <string>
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

// Decodes the character that starts at byte `pos` of `text` and moves `pos` past it. A broken
// sequence yields U+FFFD and moves past the whole broken piece (at least one byte). Requires
// pos < text.size().
char32_t next_char(std::string_view text, std::size_t& pos);

// True when `text` is well-formed UTF-8 (no broken, over-long or surrogate sequences).
bool is_valid_utf8(std::string_view text);

// Appends the UTF-8 form of the Unicode scalar value `c` to `out`.
void append_utf8(std::string& out, char32_t c);

// `bytes` as well-formed UTF-8: every broken piece becomes one U+FFFD, the rest stays as it is.
std::string repair_utf8(std::string_view bytes);

}  // namespace vellumark
