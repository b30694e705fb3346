#include "ocr/passport_fields.h"

#include <initializer_list>
#include <utility>

#include "base/text.h"
#include "base/utf8.h"
#include "ocr/text_patterns.h"

namespace vellumark {

namespace {

constexpr std::string_view kNumberSign = "№";
// White-space characters allowed on either side of "№" between a series and its number.
constexpr int kBlanksAroundNumberSign = 2;

// True when the white-space character at `pos` is there; moves `pos` past it.
bool skip_one_space(std::string_view t, std::size_t& pos) {
  if (pos >= t.size()) return false;
  std::size_t next = pos;
  if (!is_unicode_space(next_char(t, next))) return false;
  pos = next;
  return true;
}

// Where the number starts when a series ends at `pos`: after one white-space character, or after
// "№" with up to two white-space characters on either side; nullopt when neither stands there.
std::optional<std::size_t> after_number_separator(std::string_view t, std::size_t pos) {
  std::size_t sign = pos;
  for (int n = 0; n < kBlanksAroundNumberSign && skip_one_space(t, sign); ++n) {
  }
  if (t.substr(sign).starts_with(kNumberSign)) {
    std::size_t number = sign + kNumberSign.size();
    for (int n = 0; n < kBlanksAroundNumberSign && skip_one_space(t, number); ++n) {
    }
    return number;
  }
  if (skip_one_space(t, pos)) return pos;
  return std::nullopt;
}

// The series standing at byte `i` (four digits, or two pairs with one white-space character
// between) as four digits, and where it ends; nullopt when none stands there.
std::optional<std::pair<std::string, std::size_t>> series_at(std::string_view t, std::size_t i) {
  if (matches_at(t, i, "DDDD") && !digit_at(t, i + 4)) {
    return std::make_pair(std::string(t.substr(i, 4)), i + 4);
  }
  if (!matches_at(t, i, "DD") || digit_at(t, i + 2)) return std::nullopt;
  std::size_t second = i + 2;
  if (!skip_one_space(t, second) || !matches_at(t, second, "DD") || digit_at(t, second + 2)) {
    return std::nullopt;
  }
  return std::make_pair(std::string(t.substr(i, 2)) + std::string(t.substr(second, 2)), second + 2);
}

// True when the digits at byte `i` are labelled ИНН: the word "инн" stands on their line after
// the digits before them, with no word of a passport ("паспорт", "серия", "номер") after it.
// "ИНН/КПП налогового агента 7714123456" is labelled; "ИНН 500100732259, паспорт 4509 123456"
// is not (a digit stands between).
bool labelled_inn(std::string_view t, std::size_t i) {
  std::size_t from = i;
  while (from > 0 && t[from - 1] != '\n' && !is_ascii_digit(t[from - 1])) --from;
  const std::string lead = lower_case(t.substr(from, i - from));
  std::optional<std::size_t> label;
  for (auto at = find_word(lead, "инн"); at; at = find_word(lead, "инн", *at + 1)) label = at;
  if (!label) return false;
  const std::string_view after = std::string_view(lead).substr(*label);
  for (std::string_view passport_word : {"паспорт", "серия", "номер"}) {
    if (after.find(passport_word) != std::string_view::npos) return false;
  }
  return true;
}

std::optional<std::string> find_series(std::string_view t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!is_ascii_digit(t[i]) || (i > 0 && is_ascii_digit(t[i - 1]))) continue;
    auto series = series_at(t, i);
    if (!series) continue;
    auto number = after_number_separator(t, series->second);
    if (!number || !matches_at(t, *number, "DDDDDD") || digit_at(t, *number + 6)) continue;
    if (labelled_inn(t, i)) continue;
    return series->first + " " + std::string(t.substr(*number, 6));
  }
  std::optional<std::string> series;
  for_each_digit_run(t, [&](std::size_t begin, std::size_t end) {
    if (end - begin != 10 || labelled_inn(t, begin)) return false;
    series = std::string(t.substr(begin, 4)) + " " + std::string(t.substr(begin + 4, 6));
    return true;
  });
  return series;
}

std::optional<std::string> find_code(std::string_view t) {
  auto free_side = [](char c) { return !is_ascii_digit(c) && c != '-'; };
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!matches_at(t, i, "DDD-DDD")) continue;
    if (i > 0 && !free_side(t[i - 1])) continue;
    if (i + 7 < t.size() && !free_side(t[i + 7])) continue;
    return std::string(t.substr(i, 7));
  }
  return std::nullopt;
}

// True when the "дата выдачи" ending at `end` names the date of another document: a word other
// than "паспорта" follows it on its line ("дата выдачи справки", "… свидетельства").
bool names_another_document(std::string_view lower, std::size_t end) {
  std::size_t pos = end;
  while (pos < lower.size() && (lower[pos] == ' ' || lower[pos] == '\t')) ++pos;
  if (pos >= lower.size()) return false;
  std::size_t next = pos;
  if (!is_alphabetic(next_char(lower, next))) return false;
  return !lower.substr(pos).starts_with("паспорт");
}

// The end of the first occurrence of `label` that may label the passport's date of issue.
std::optional<std::size_t> issue_label_end(std::string_view lower, std::string_view label) {
  for (auto at = find_word(lower, label); at; at = find_word(lower, label, *at + 1)) {
    const std::size_t end = *at + label.size();
    if (label == "дата выдачи" && names_another_document(lower, end)) continue;
    return end;
  }
  return std::nullopt;
}

std::optional<std::string> find_issue_date(std::string_view lower) {
  for (std::string_view label : {"дата выдачи", "выдан", "issued"}) {
    auto end = issue_label_end(lower, label);
    if (!end) continue;
    std::size_t digit = *end;
    while (digit < lower.size() && !is_ascii_digit(lower[digit])) ++digit;
    if (digit == lower.size()) continue;
    for (std::string_view form : {"DD.DD.DDDD", "DD.DD.DD", "DDDD-DD-DD"}) {
      if (matches_at(lower, digit, form)) return std::string(lower.substr(digit, form.size()));
    }
  }
  return std::nullopt;
}

}  // namespace

bool reads_as_passport(std::string_view lower) {
  auto holds = [&](std::string_view part) { return lower.find(part) != std::string_view::npos; };
  return holds("паспорт") || holds("код подразделения") || (holds("серия") && holds("номер")) ||
         find_word(lower, "выдан").has_value() || holds("pnrus");
}

PassportValues find_passport_values(std::string_view text, std::string_view lower) {
  if (!reads_as_passport(lower)) return {};
  return {find_series(text), find_code(text), find_issue_date(lower)};
}

}  // namespace vellumark
