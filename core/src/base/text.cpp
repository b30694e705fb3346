#include "base/text.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/utf8.h"

namespace vellumark {

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_control_char(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool has_control_char(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (is_control_char(next_char(text, pos))) return true;
  }
  return false;
}

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the last character that is not white space
  bool seen_text = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = next_char(text, pos);
    if (is_unicode_space(c)) continue;
    if (!seen_text) begin = start, seen_text = true;
    end = pos;
  }
  return seen_text ? text.substr(begin, end - begin) : std::string_view();
}

std::string truncate_chars(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken) next_char(text, pos);
  return std::string(text.substr(0, pos));
}

std::string_view leading_digits(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  return text.substr(0, n);
}

namespace {

char ascii_lower_char(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = ascii_lower_char(c);
  return lower;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower_char(a[i]) != ascii_lower_char(b[i])) return false;
  }
  return true;
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         equal_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

bool is_not_found_error(std::string_view message) {
  return message.find("не найден") != std::string_view::npos;
}

std::string byte_size_text(std::uint64_t bytes) {
  constexpr std::string_view kUnits[] = {"КБ", "МБ", "ГБ", "ТБ"};
  auto rounded_up = [](std::uint64_t value, std::uint64_t by) { return (value + by - 1) / by; };
  std::uint64_t unit = 1024;
  std::size_t index = 0;
  while (index + 1 < std::size(kUnits) && rounded_up(bytes, unit) >= 1024) {
    unit *= 1024;
    ++index;
  }
  // In tenths of the unit below ten units, in whole units from there on.
  std::uint64_t tenths = std::max<std::uint64_t>(rounded_up(bytes * 10, unit), 10);
  if (tenths >= 100) tenths = rounded_up(bytes, unit) * 10;
  if (tenths % 10 == 0) return fmt::format("{} {}", tenths / 10, kUnits[index]);
  return fmt::format("{},{} {}", tenths / 10, tenths % 10, kUnits[index]);
}

}  // namespace vellumark
