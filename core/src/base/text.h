#pragma once
// Small text helpers shared by the path rules, the version comparison and the command bodies.
// Texts are UTF-8; a "character" is one Unicode scalar value. A broken UTF-8 sequence counts as
// one character (decoded as U+FFFD, see base/utf8.h), so no helper ever fails.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellumark {

// True for the characters of Unicode's White_Space property (tab, line breaks, space, U+0085,
// no-break space, the U+2000 block's spaces, ideographic space, ...).
bool is_unicode_space(char32_t c);

// True for U+0000..U+001F and U+007F..U+009F.
bool is_control_char(char32_t c);

// True when any character of `text` is a control character (is_control_char).
bool has_control_char(std::string_view text);

// The text without Unicode white space at either end.
std::string_view trim_unicode_space(std::string_view text);

// The first `count` characters of `text`, or all of it when it has no more; empty for count 0.
std::string truncate_chars(std::string_view text, std::size_t count);

// The longest beginning of `text` made of ASCII digits; empty when it starts with anything else.
std::string_view leading_digits(std::string_view text);

// An ASCII digit 0-9 (JSON and the field formats know no other digits).
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// An ASCII letter a-z or A-Z (a drive letter, an address's scheme, a name the program makes).
constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// `text` with the ASCII letters A-Z lowered and every other byte as it is, whatever the locale.
std::string ascii_lower(std::string_view text);

// True when `a` and `b` are equal with the ASCII letters compared in any case; every other byte
// must match exactly, whatever the locale.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// True when `text` begins with `prefix`, compared as equal_ignoring_ascii_case() does.
bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix);

// True when an error text says that something was not found: it holds the exact bytes of
// "не найден" anywhere (case and letter forms matter).
bool is_not_found_error(std::string_view message);

// A size as the broker reads it: "512 КБ", "3,4 МБ", "2,9 ГБ" (units of 1024, a decimal comma,
// one decimal below ten units), rounded up, so that a size that is needed is never understated;
// "1 КБ" at least.
std::string byte_size_text(std::uint64_t bytes);

// Two sizes the broker weighs against each other, as byte_size_text() tells them but in one unit
// (the one the larger takes), the needed one rounded up and the free one down, so that neither
// reads in the program's favour: with as many decimals past the usual ones (up to three) as it
// takes for the two to read apart when they differ ("16,3 МБ" needed, "15,9 МБ" free, where both
// would read "16 МБ").
struct ComparedSizes {
  std::string needed;
  std::string free;
};
ComparedSizes compared_size_texts(std::uint64_t needed, std::uint64_t free);

}  // namespace vellumark
