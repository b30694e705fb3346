#include "ocr/labelled_values.h"

#include <algorithm>

#include "base/text.h"
#include "base/utf8.h"
#include "ocr/current_value.h"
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

// The column names of the heading row of a table (an employment record's, a work book's, a
// statement's). A value is a heading row's when it starts with one of them as a whole word: one
// of the words, or one of the stems with a noun's ending ("Основание", "Сведения", "Причины").
// A longer word of the same beginning ("кодировщик", "профессиональный") or a word joined to
// another by a hyphen ("Дата-аналитик", "Код-ревьюер") is a title, not a column's name.
constexpr std::string_view kHeadingWords[] = {"дата", "даты", "код", "вид"};
constexpr std::string_view kHeadingStems[] = {
    "основани",     "сведени",   "наименовани", "номер",       "причин",
    "подразделени", "структурн", "професси",    "квалификаци", "специальност"};
constexpr std::string_view kNounEndings[] = {"",  "а", "е",  "и",  "й",  "ы",
                                             "ь", "я", "ем", "ое", "ого"};
constexpr std::string_view kHeadingStarts[] = {"№", "п/п"};

// True when the lower-case `word` is a column's name in one of its noun forms.
bool is_column_name(std::string_view word) {
  if (equals_any(word, kHeadingWords)) return true;
  return std::any_of(
      std::begin(kHeadingStems), std::end(kHeadingStems), [&](std::string_view stem) {
        return word.starts_with(stem) && equals_any(word.substr(stem.size()), kNounEndings);
      });
}

// True for the hyphens that join two words into one.
bool is_word_hyphen(char32_t c) { return c == '-' || c == 0x2010 || c == 0x2011; }

// True when `value` starts the way a heading row's column names do: with a column's name as a
// whole word (not joined to the next by a hyphen), or with "№" or "п/п".
bool begins_like_a_heading(std::string_view value) {
  const std::string lower = lower_case(value);
  if (starts_with_any(lower, kHeadingStarts)) return true;
  const std::string_view word = leading_word(lower);
  if (word.empty() || !is_column_name(word)) return false;
  std::size_t after = word.size();
  return after == lower.size() || !is_word_hyphen(next_char(lower, after));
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

// The end of the bracketed group that opens at byte `pos` of `line` and closes on it; `pos`
// itself when none does.
std::size_t bracketed_group_end(std::string_view line, std::size_t pos) {
  if (pos >= line.size() || line[pos] != '(') return pos;
  const std::size_t close = line.find(')', pos);
  return close == std::string_view::npos ? pos : close + 1;
}

// Where the value begins on `line`, the rest of a label's line: past the separators and past the
// bracketed hints a form prints beside its labels ("Должность (полностью): инженер").
std::size_t past_separators_and_hints(std::string_view line) {
  for (std::size_t from = 0;;) {
    const std::size_t next = bracketed_group_end(line, run_end_from(line, from, is_label_gap));
    if (next == from) return from;
    from = next;
  }
}

// True when `value` holds a letter outside brackets: a form's hint in brackets, with blanks or
// the line to write on ("______ (полное наименование)"), is no value.
bool has_letter_outside_brackets(std::string_view value) {
  int depth = 0;
  for (std::size_t pos = 0; pos < value.size();) {
    const char32_t c = next_char(value, pos);
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      depth = std::max(depth - 1, 0);
    } else if (depth == 0 && is_alphabetic(c)) {
      return true;
    }
  }
  return false;
}

// The most places of one label a text may hold: no document prints a label more often, and each
// place costs the reading of its line, so a text of one label repeated on one long line would
// cost its length many times over. A text holding a label more often gives no value for it.
constexpr int kMostPlacesOfALabel = 100;

// Words before a label that make it another's: an earlier job's ("Предыдущее место работы").
constexpr std::string_view kEarlierStems[] = {"предыдущ", "прежн", "бывш"};

// The most words that may continue a label into a longer one before its ':'.
constexpr int kMostContinuingWords = 2;

// True when the label standing at bytes [`start`, `end`) of `t` is part of another's: an earlier
// job's ("Предыдущее место работы"), or one continued by a word or two up to its own ':'
// ("Должность руководителя:", "Место работы супруга:").
bool names_another(std::string_view t, std::size_t start, std::size_t end) {
  const std::string_view line = line_at(t, start);
  const std::size_t line_start = static_cast<std::size_t>(line.data() - t.data());
  const std::string_view before = t.substr(line_start, start - line_start);
  const std::size_t word_end = run_start_before(before, before.size(), is_unicode_space);
  const std::size_t word_start =
      run_start_before(before, word_end, [](char32_t c) { return is_alphabetic(c); });
  if (starts_with_any(lower_case(before.substr(word_start, word_end - word_start)),
                      kEarlierStems)) {
    return true;
  }
  const std::string_view rest = line.substr(end - line_start);
  std::size_t pos = run_end_from(rest, 0, is_unicode_space);
  for (int words = 0; words < kMostContinuingWords; ++words) {
    const std::size_t word_end = run_end_from(rest, pos, is_alphabetic);
    if (word_end == pos) return false;
    pos = run_end_from(rest, word_end, is_unicode_space);
    if (pos < rest.size() && rest[pos] == ':') return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> value_of_line(std::string_view t, std::size_t from, ValueReach reach) {
  const std::size_t line_end = std::min(t.find('\n', from), t.size());
  from += past_separators_and_hints(t.substr(from, line_end - from));
  // A comma right after the label continues the label's own phrase ("Наименование организации,
  // выдавшей паспорт"): what follows names something else.
  if (from < t.size() && t[from] == ',') return std::nullopt;
  std::string_view line = t.substr(from, line_end - from);
  if (line_end < t.size() && line.ends_with('\r')) line.remove_suffix(1);
  if (reach == ValueReach::organisation) line = before_organisation_numbers(line);
  std::string_view value = trim_space_and_colons(trim_unicode_space(line));
  if (value.size() <= 2 || !has_letter_outside_brackets(value)) return std::nullopt;
  value = trim_unicode_space(value.substr(0, value.find('\r')));
  if (value.size() < 3 || value.size() > 119 || begins_like_a_heading(value)) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> labelled_value(std::string_view t,
                                          const std::vector<std::string_view>& labels,
                                          ValueReach reach) {
  for (std::string_view label : labels) {
    std::vector<LabelledOccurrence> occurrences;
    int places = 0;
    for (auto place = find_label_place(t, label); place;
         place = find_label_place(t, label, place->end)) {
      if (++places > kMostPlacesOfALabel) return std::nullopt;
      if (names_another(t, place->start, place->end)) continue;
      if (auto value = value_of_line(t, place->end, reach)) {
        occurrences.push_back({place->end, std::move(*value)});
      }
    }
    if (!occurrences.empty()) return current_value(t, occurrences);
  }
  return std::nullopt;
}

}  // namespace vellumark
