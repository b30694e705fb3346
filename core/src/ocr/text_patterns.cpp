/*
 * Helpers that search recognised UTF-8 text by byte offsets: stepping over characters, digit
 * patterns ('D' a digit, 'B' a blank or tab), word, label and date searches. A match counts only
 * where is_alphabetic finds no letter next to it. find_label_place lowers the text one character
 * at a time and compares it with the label as given, so labels must already be lower case.
 * find_word_start and find_word compare bytes of a string the caller has already lowered, e.g.
 * with lower_case().
 */
#include "ocr/text_patterns.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "base/utf8.h"

namespace vellumark {

namespace {

bool is_latin_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The lower-case form of one character taken on its own, by the full Unicode mapping: one
// character for all but "İ" (U+0130), which becomes "i" and a combining dot above. Returns how
// many it wrote into `out`.
int lower_form(char32_t c, char32_t out[2]) {
  // ASCII is lowered directly, without an ICU call.
  if (c < 0x80) {
    out[0] = (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    return 1;
  }
  // u_tolower maps one character to one, so this two-character case is written out to agree with
  // lower_case(), which uses the full mapping.
  if (c == 0x130) {
    out[0] = 'i';
    out[1] = 0x307;
    return 2;
  }
  out[0] = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
  return 1;
}

std::u32string to_u32(std::string_view utf8) {
  std::u32string out;
  // next_char moves pos past one character, so each step appends one code point.
  for (std::size_t pos = 0; pos < utf8.size();) out.push_back(next_char(utf8, pos));
  return out;
}

// The character that ends just before byte `pos`.
char32_t char_before(std::string_view t, std::size_t pos) {
  std::size_t start = char_start_before(t, pos);
  return next_char(t, start);
}

}  // namespace

// A continuation byte is never a character's start.
std::size_t char_start_before(std::string_view t, std::size_t pos) {
  // Steps back over bytes of the form 10xxxxxx: in "до" with pos 4, start goes 3, then 2, the
  // first byte of "о".
  std::size_t start = pos - 1;
  while (start > 0 && (static_cast<unsigned char>(t[start]) & 0xC0) == 0x80) --start;
  return start;
}

bool matches_at(std::string_view t, std::size_t i, std::string_view pattern) {
  // A pattern that would run past the end fails instead of reading beyond the text.
  if (i + pattern.size() > t.size()) return false;
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    char c = t[i + k];
    bool ok = pattern[k] == 'D'   ? is_ascii_digit(c)
              : pattern[k] == 'B' ? (c == ' ' || c == '\t')
                                  : c == pattern[k];
    if (!ok) return false;
  }
  return true;
}

std::string_view line_at(std::string_view t, std::size_t pos) {
  // Searching back from pos - 1 makes a newline at pos end the line rather than start one: in
  // "ab\ncd", pos 2 gives "ab" and pos 3 gives "cd".
  const std::size_t newline_before = pos == 0 ? std::string_view::npos : t.rfind('\n', pos - 1);
  const std::size_t begin = newline_before == std::string_view::npos ? 0 : newline_before + 1;
  const std::size_t end = std::min(t.find('\n', pos), t.size());
  return t.substr(begin, end - begin);
}

// next_char advances its own copy of pos, which is then the byte after that character.
std::size_t after_char(std::string_view t, std::size_t pos) {
  next_char(t, pos);
  return pos;
}

bool is_alphabetic(char32_t c) {
  // ASCII letters are tested without ICU; any other character by the Unicode Alphabetic property,
  // which Cyrillic letters have.
  return is_latin_letter(c) || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

std::string_view leading_word(std::string_view text) {
  return text.substr(0, run_end_from(text, 0, is_alphabetic));
}

int word_count(std::string_view text) {
  int words = 0;
  for_each_word(text, [&](std::string_view) {
    ++words;
    return false;
  });
  return words;
}

namespace {

// The first character of `text`, when it is a letter, and whether it is a capital.
std::optional<bool> first_letter_capital(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t end = 0;
  if (!is_alphabetic(next_char(text, end))) return std::nullopt;
  const std::string_view letter = text.substr(0, end);
  // A letter is a capital when lowering changes it, so a letter without case comes out as small.
  return lower_case(letter) != letter;
}

}  // namespace

bool begins_with_a_capital(std::string_view text) {
  return first_letter_capital(text).value_or(false);
}

bool begins_with_a_small_letter(std::string_view text) {
  const std::optional<bool> capital = first_letter_capital(text);
  return capital && !*capital;
}

bool ends_in_a_broken_word(std::string_view text) {
  // A hyphen alone is no broken word. "про-" gives true and "12-" gives false, because the
  // character before the hyphen must be a letter.
  if (!text.ends_with('-') || text.size() < 2) return false;
  std::size_t before = char_start_before(text, text.size() - 1);
  return is_alphabetic(next_char(text, before));
}

bool starts_with_any(std::string_view word, std::span<const std::string_view> stems) {
  return std::any_of(stems.begin(), stems.end(),
                     [&](std::string_view stem) { return word.starts_with(stem); });
}

bool equals_any(std::string_view word, std::span<const std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

std::string lower_case(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string lower;
  unicode.toUTF8String(lower);
  return lower;
}

std::optional<std::size_t> find_label(std::string_view t, std::string_view label_utf8) {
  auto place = find_label_place(t, label_utf8);
  return place ? std::optional(place->end) : std::nullopt;
}

std::optional<LabelPlace> find_label_place(std::string_view t, std::string_view label_utf8,
                                           std::size_t from) {
  // The label is decoded once into code points so that it can be compared character by character
  // with the lowered text.
  const std::u32string label = to_u32(label_utf8);
  // Each start is a character boundary, so a match never begins inside a multi-byte character.
  for (std::size_t start = from; start < t.size(); start = after_char(t, start)) {
    std::size_t matched = 0;
    std::size_t pos = start;
    while (matched < label.size() && pos < t.size()) {
      char32_t lower[2];
      const std::size_t at = pos;
      const char32_t c = next_char(t, pos);
      // A scan's doubled blank between a label's words, and its "0" for the letter "о"
      // ("Место  рождения", "Д0лжность"), are the label's own.
      if (label[matched] == ' ' && (c == ' ' || c == '\t')) {
        // The whole run of blanks and tabs is consumed, so the label's next character is compared
        // with the first non-blank.
        pos = run_end_from(t, pos, [](char32_t b) { return b == ' ' || b == '\t'; });
        ++matched;
        continue;
      }
      // The at > start test keeps a label from matching a digit zero in its first place.
      if (label[matched] == U'\u043E' && c == '0' && at > start) {
        ++matched;
        continue;
      }
      int count = lower_form(c, lower);
      // The lowered form, one or two characters, must equal the label at the same place; for "İ"
      // the label needs both "i" and the combining dot.
      if (std::u32string_view(label).substr(matched, count) != std::u32string_view(lower, count)) {
        break;
      }
      matched += count;
    }
    // pos is where the match ended, absorbed blanks included, so the place spans exactly the
    // matched bytes; a text that ends early leaves matched short and tries no further start.
    if (matched == label.size()) return LabelPlace{start, pos};
  }
  return std::nullopt;
}

std::optional<std::size_t> find_word_start(std::string_view lower, std::string_view stem,
                                           std::size_t from) {
  for (std::size_t at = lower.find(stem, from); at != std::string_view::npos;
       at = lower.find(stem, at + 1)) {
    // A stem counts only at position 0 or after a non-letter: in "доход", "ход" at byte 4 is
    // rejected because "о" comes before it.
    if (at == 0 || !is_alphabetic(char_before(lower, at))) return at;
  }
  return std::nullopt;
}

std::optional<std::size_t> find_word(std::string_view lower, std::string_view word,
                                     std::size_t from) {
  for (auto at = find_word_start(lower, word, from); at;
       at = find_word_start(lower, word, *at + 1)) {
    const std::size_t end = *at + word.size();
    std::size_t next = end;
    // A letter right after the word makes it the start of a longer word, so "май" in "майор" is
    // skipped and the search goes on from the next byte.
    if (end < lower.size() && is_alphabetic(next_char(lower, next))) continue;
    return at;
  }
  return std::nullopt;
}

bool holds_word_starting_with(std::string_view lower, std::span<const std::string_view> stems) {
  return std::any_of(stems.begin(), stems.end(), [&](std::string_view stem) {
    return find_word_start(lower, stem).has_value();
  });
}

bool holds_any_word(std::string_view lower, std::span<const std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return find_word(lower, word).has_value(); });
}

std::optional<int> year_named(std::string_view lower) {
  // Exactly four digits must follow "за ": "за 2023 год" gives 2023, "за 20234" gives nothing for
  // that place.
  constexpr std::string_view kFor = "за ";
  for (std::size_t at = lower.find(kFor); at != std::string_view::npos;
       at = lower.find(kFor, at + 1)) {
    const std::size_t digits = at + kFor.size();
    if (matches_at(lower, digits, "DDDD") && !digit_at(lower, digits + 4)) {
      return std::stoi(std::string(lower.substr(digits, 4)));
    }
  }
  return std::nullopt;
}

std::size_t numeric_date_at(std::string_view t, std::size_t i) {
  // The longer forms come first so that a four-digit year is not cut short: "01.02.2023" matches
  // with length 10 before "DD.DD.DD" could give 8.
  for (std::string_view form : {"DD.DD.DDDD", "DD.DD.DD", "DDDD-DD-DD"}) {
    if (matches_at(t, i, form)) return form.size();
  }
  return 0;
}

namespace {

// The end of the run of one to `most` digits at byte `i`; `i` itself when fewer or more stand
// there.
std::size_t digits_end(std::string_view t, std::size_t i, std::size_t most) {
  // The whole digit run is measured, so a run longer than `most` fails instead of being cut: with
  // most 2, "123." is no day.
  std::size_t end = i;
  while (digit_at(t, end)) ++end;
  return end - i <= most ? end : i;
}

// True when a day, month and year written in digits start at byte `i`.
bool digit_date_at(std::string_view t, std::size_t i) {
  if (matches_at(t, i, "DDDD-DD-DD")) return true;
  auto separator = [&](std::size_t at) { return at < t.size() && (t[at] == '.' || t[at] == '/'); };
  // Day and month take one or two digits, each followed by '.' or '/', and the year takes exactly
  // two or four: "1/2/2023" and "01.02.23" pass, "1.2.123" does not.
  const std::size_t day_end = digits_end(t, i, 2);
  if (day_end == i || !separator(day_end)) return false;
  const std::size_t month_end = digits_end(t, day_end + 1, 2);
  if (month_end == day_end + 1 || !separator(month_end)) return false;
  const std::size_t year_end = digits_end(t, month_end + 1, 4);
  const std::size_t year_digits = year_end - (month_end + 1);
  return year_digits == 2 || year_digits == 4;
}

// True when the name of a month begins at byte `i` of the lower-case text.
bool month_name_at(std::string_view lower, std::size_t i) {
  // Stems cover inflected forms: "января" and "январь" both begin with "январ", and "мая" is
  // listed beside "май".
  for (std::string_view stem : {"январ", "феврал", "март", "апрел", "мая", "май", "июн", "июл",
                                "август", "сентябр", "октябр", "ноябр", "декабр"}) {
    if (lower.substr(i).starts_with(stem)) return true;
  }
  return false;
}

}  // namespace

bool holds_a_date(std::string_view lower) {
  for (std::size_t i = 0; i < lower.size(); ++i) {
    // Only the first digit of a run is tried, so no date is found starting inside a longer number.
    if (!is_ascii_digit(lower[i]) || (i > 0 && is_ascii_digit(lower[i - 1]))) continue;
    if (digit_date_at(lower, i)) return true;
    // A day of one or two digits followed by a month name also counts, with any number of blanks
    // between them, none included: "5 мая" and "5мая" both do.
    std::size_t after = digits_end(lower, i, 2);
    if (after == i) continue;
    while (after < lower.size() && (lower[after] == ' ' || lower[after] == '\t')) ++after;
    // Only white space stands between the day and the name, so no letter goes before the name.
    if (month_name_at(lower, after)) return true;
  }
  return false;
}

}  // namespace vellumark
