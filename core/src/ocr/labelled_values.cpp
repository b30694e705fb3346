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

}  // namespace

std::optional<std::string> value_of_line(std::string_view t, std::size_t from) {
  for (std::size_t next = from; from < t.size() && is_label_gap(next_char(t, next));) from = next;
  // A comma right after the label continues the label's own phrase ("Наименование организации,
  // выдавшей паспорт"): what follows names something else.
  if (from < t.size() && t[from] == ',') return std::nullopt;
  std::size_t line_end = std::min(t.find('\n', from), t.size());
  std::string_view line = t.substr(from, line_end - from);
  if (line_end < t.size() && line.ends_with('\r')) line.remove_suffix(1);
  std::string_view value = trim_space_and_colons(trim_unicode_space(line));
  if (value.size() <= 2) return std::nullopt;
  bool has_letter = false;
  for (std::size_t pos = 0; pos < value.size() && !has_letter;) {
    has_letter = is_alphabetic(next_char(value, pos));
  }
  if (!has_letter) return std::nullopt;
  value = trim_unicode_space(value.substr(0, value.find('\r')));
  if (value.size() < 3 || value.size() > 119) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> labelled_value(std::string_view t,
                                          const std::vector<std::string_view>& labels) {
  for (std::string_view label : labels) {
    auto end = find_label(t, label);
    if (!end) continue;
    if (auto value = value_of_line(t, *end)) return value;
  }
  return std::nullopt;
}

}  // namespace vellumark
