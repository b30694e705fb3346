#pragma once
// The small pieces the card-value rules read a recognised text with. A text is UTF-8 read in
// place, positions being byte offsets at the start of a character. Every pattern is made of ASCII
// characters, and no byte of a multi-byte character is ASCII, so matching a pattern byte by byte
// at a character's start is matching it character by character.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/text.h"
#include "base/utf8.h"

namespace vellumark {

// True when byte `i` of `t` is an ASCII digit (false past the end).
inline bool digit_at(std::string_view t, std::size_t i) {
  return i < t.size() && is_ascii_digit(t[i]);
}

// True when `pattern` matches at byte `i`: 'D' an ASCII digit, 'B' a blank or tab, anything else
// itself.
bool matches_at(std::string_view t, std::size_t i, std::string_view pattern);

// The part of `t` on the line that holds byte `pos`, without its line break (LF). A view into
// `t`, so its place in `t` is known.
std::string_view line_at(std::string_view t, std::size_t pos);

// The byte offset of the character after the one at `pos`.
std::size_t after_char(std::string_view t, std::size_t pos);

// Calls `take(begin, end)` for each maximal run of ASCII digits, in order; stops when it
// returns true.
template <class Take>
void for_each_digit_run(std::string_view t, Take take) {
  for (std::size_t i = 0; i < t.size();) {
    if (!is_ascii_digit(t[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (digit_at(t, end)) ++end;
    if (take(i, end)) return;
    i = end;
  }
}

// The byte offset of the character that ends just before byte `pos` (0 < `pos`).
std::size_t char_start_before(std::string_view t, std::size_t pos);

// True for an ASCII letter or a character with the Unicode Alphabetic property.
bool is_alphabetic(char32_t c);

// The end of the run of characters for which `in_run` holds that starts at byte `pos`; `pos`
// itself when the character there is none.
template <class InRun>
std::size_t run_end_from(std::string_view t, std::size_t pos, InRun in_run) {
  while (pos < t.size()) {
    std::size_t next = pos;
    if (!in_run(next_char(t, next))) break;
    pos = next;
  }
  return pos;
}

// The start of the run of characters for which `in_run` holds that ends at byte `pos`; `pos`
// itself when the character before it is none.
template <class InRun>
std::size_t run_start_before(std::string_view t, std::size_t pos, InRun in_run) {
  while (pos > 0) {
    const std::size_t previous = char_start_before(t, pos);
    std::size_t at = previous;
    if (!in_run(next_char(t, at))) break;
    pos = previous;
  }
  return pos;
}

// `text` lower-cased by the full Unicode rules (final sigma included). Its positions are not the
// text's: a character may change its length.
std::string lower_case(std::string_view text);

// The letters at the start of `text`; empty when it starts with anything else.
std::string_view leading_word(std::string_view text);

// Calls `each(word)` for each word of `text` (a run of letters, as a view into `text`), in order;
// stops when it returns true.
template <class Each>
void for_each_word(std::string_view text, Each each) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = run_end_from(text, pos, is_alphabetic);
    if (end > pos) {
      if (each(text.substr(pos, end - pos))) return;
      pos = end;
    } else {
      pos = after_char(text, pos);
    }
  }
}

// The number of words of `text`.
int word_count(std::string_view text);

// True when the first character of `text` is a capital letter.
bool begins_with_a_capital(std::string_view text);

// True when the first character of `text` is a letter and no capital.
bool begins_with_a_small_letter(std::string_view text);

// True when `text` ends in a word broken by a hyphen: a letter just before its final '-'
// ("заработ-").
bool ends_in_a_broken_word(std::string_view text);

// True when `word` begins with one of `stems`.
bool starts_with_any(std::string_view word, std::span<const std::string_view> stems);

// True when `word` is one of `words`.
bool equals_any(std::string_view word, std::span<const std::string_view> words);

// The byte just past the first place where the text's characters, each lower-cased on its own,
// spell `label` (lower-case UTF-8), a run of blanks counting as one of its blanks and a "0" after
// its first letter as the letter "о", as a scan misreads them; nullopt when there is none.
// Positions stay positions of the text itself, whatever a character before the label does when
// lower-cased.
std::optional<std::size_t> find_label(std::string_view t, std::string_view label);

// Where a label stands in a text: its first byte and the byte just past it.
struct LabelPlace {
  std::size_t start;
  std::size_t end;
};

// The first place at or after byte `from` (a character's start) where `label` stands, as
// find_label() reads it; nullopt when there is none.
std::optional<LabelPlace> find_label_place(std::string_view t, std::string_view label,
                                           std::size_t from = 0);

// The first place at or after byte `from` where `word` (lower-case UTF-8) stands in the
// lower-case text `lower` as a word of its own: no letter just before it and none just after.
// nullopt when there is none.
std::optional<std::size_t> find_word(std::string_view lower, std::string_view word,
                                     std::size_t from = 0);

// The first place at or after byte `from` where a word of the lower-case text `lower` begins with
// `stem` (lower-case UTF-8): no letter just before it. nullopt when there is none.
std::optional<std::size_t> find_word_start(std::string_view lower, std::string_view stem,
                                           std::size_t from = 0);

// True when a word of the lower-case text `lower` begins with one of `stems`.
bool holds_word_starting_with(std::string_view lower, std::span<const std::string_view> stems);

// True when one of `words` stands in the lower-case text `lower` as a word of its own.
bool holds_any_word(std::string_view lower, std::span<const std::string_view> words);

// True for the marks that open and close a name in quotes: « » “ ” „.
constexpr bool opens_quote(char32_t c) { return c == 0x00AB || c == 0x201C || c == 0x201E; }
constexpr bool closes_quote(char32_t c) { return c == 0x00BB || c == 0x201D; }

// Follows, character by character, whether a text stands inside quotes: « » and “ ” „ nest,
// straight quotes '"' open and close in turn. A name in quotes is a name: its words are no label,
// no person and no end of a value.
class QuoteTracker {
 public:
  // Reads the next character.
  constexpr void read(char32_t c) {
    if (opens_quote(c)) {
      ++depth_;
    } else if (closes_quote(c)) {
      if (depth_ > 0) --depth_;
    } else if (c == '"') {
      straight_ = !straight_;
    }
  }
  // True while the characters read stand inside quotes.
  constexpr bool inside() const { return depth_ > 0 || straight_; }

 private:
  int depth_ = 0;
  bool straight_ = false;
};

// The length of the date written in digits at byte `i`: DD.DD.DDDD, DD.DD.DD or DDDD-DD-DD, the
// first of these that the characters there spell; 0 when none does.
std::size_t numeric_date_at(std::string_view t, std::size_t i);

// The year that "за DDDD" in the lower-case `lower` names first ("за 2025 год"); nullopt when it
// names none.
std::optional<int> year_named(std::string_view lower);

// True when the lower-case text `lower` holds a date: day, month and year in digits apart by
// points or slashes (one or two digits for the day and the month, two or four for the year), the
// form DDDD-DD-DD, or a day followed by the name of a month ("22 июля"). A month's name alone is
// none ("пос. Первого Мая").
bool holds_a_date(std::string_view lower);

}  // namespace vellumark
