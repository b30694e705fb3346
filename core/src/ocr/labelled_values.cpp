#include "ocr/labelled_values.h"

#include <algorithm>

#include "base/text.h"
#include "base/utf8.h"
#include "ocr/text_patterns.h"

namespace vellumark {

namespace {

// `text` without white space and ":" at both ends.
std::string_view trim_space_and_colons(std::string_view text) {
  for (;;) {
    std::string_view trimmed = trim_unicode_space(text);
    while (!trimmed.empty() && trimmed.front() == ':') trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == ':') trimmed.remove_suffix(1);
    if (trimmed.size() == text.size()) return trimmed;
    text = trimmed;
  }
}

// True for the characters skipped between a label and its value: blank, tab, '-', ':' and '—'.
bool is_label_gap(char32_t c) {
  return c == ' ' || c == '\t' || c == '-' || c == ':' || c == 0x2014;
}

// The first words of the column names in the heading row of a table (an employment record's, a
// work book's, a statement's): whole words, beginnings of words and beginnings of the row.
constexpr std::string_view kHeadingWords[] = {"дата", "даты", "код", "вид"};
constexpr std::string_view kHeadingStems[] = {
    "основани",     "сведени",   "наименовани", "номер",       "причин",
    "подразделени", "структурн", "професси",    "квалификаци", "специальност"};
constexpr std::string_view kHeadingStarts[] = {"№", "п/п"};

// True when `value` begins with a word of a table's heading row.
bool begins_like_a_heading(std::string_view value) {
  const std::string lower = lower_case(value);
  const std::string_view word = leading_word(lower);
  return equals_any(word, kHeadingWords) || starts_with_any(word, kHeadingStems) ||
         starts_with_any(lower, kHeadingStarts);
}

// The labels of an organisation's tax and registration numbers, as whole words.
constexpr std::string_view kOrganisationNumbers[] = {"инн", "кпп", "огрн", "огрнип"};

// True for what may stand between an organisation's name and the label of its number.
bool is_name_end_separator(char32_t c) {
  return is_unicode_space(c) || c == ',' || c == ';' || c == ':' || c == '(' || c == '/' ||
         c == '-' || c == 0x2013 || c == 0x2014;
}

// `line` before its first label of an organisation's number, without the separators before it;
// all of it when it holds none.
std::string_view before_organisation_numbers(std::string_view line) {
  for (std::size_t pos = 0; pos < line.size();) {
    std::size_t next = pos;
    if (!is_alphabetic(next_char(line, next))) {
      pos = next;
      continue;
    }
    const std::string_view word = leading_word(line.substr(pos));
    if (equals_any(lower_case(word), kOrganisationNumbers)) {
      return line.substr(0, run_start_before(line, pos, is_name_end_separator));
    }
    pos += word.size();
  }
  return line;
}

}  // namespace

std::optional<std::string> value_of_line(std::string_view t, std::size_t from, ValueReach reach) {
  from = run_end_from(t, from, is_label_gap);
  // A comma right after the label continues the label's own phrase ("Наименование организации,
  // выдавшей паспорт"): what follows names something else.
  if (from < t.size() && t[from] == ',') return std::nullopt;
  std::size_t line_end = std::min(t.find('\n', from), t.size());
  std::string_view line = t.substr(from, line_end - from);
  if (line_end < t.size() && line.ends_with('\r')) line.remove_suffix(1);
  if (reach == ValueReach::organisation) line = before_organisation_numbers(line);
  std::string_view value = trim_space_and_colons(trim_unicode_space(line));
  if (value.size() <= 2) return std::nullopt;
  bool has_letter = false;
  for (std::size_t pos = 0; pos < value.size() && !has_letter;) {
    has_letter = is_alphabetic(next_char(value, pos));
  }
  if (!has_letter) return std::nullopt;
  value = trim_unicode_space(value.substr(0, value.find('\r')));
  if (value.size() < 3 || value.size() > 119 || begins_like_a_heading(value)) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> labelled_value(std::string_view t,
                                          const std::vector<std::string_view>& labels,
                                          ValueReach reach) {
  for (std::string_view label : labels) {
    auto end = find_label(t, label);
    if (!end) continue;
    if (auto value = value_of_line(t, *end, reach)) return value;
  }
  return std::nullopt;
}

}  // namespace vellumark
