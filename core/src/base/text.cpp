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

namespace {

// The units sizes are told in, each 1024 times the one before, from 1024 bytes.
constexpr std::string_view kSizeUnits[] = {"КБ", "МБ", "ГБ", "ТБ"};

// The most decimals a size is told with, however close two sizes are.
constexpr int kMostSizeDecimals = 3;

struct SizeUnit {
  std::size_t index = 0;    // in kSizeUnits
  std::uint64_t bytes = 0;  // its size
};

enum class Rounding { up, down, nearest };

// `bytes` in units of a `decimals`-th power of ten below `unit`, rounded as `rounding` says.
std::uint64_t scaled(std::uint64_t bytes, SizeUnit unit, int decimals, Rounding rounding) {
  unsigned __int128 value = bytes;
  for (int i = 0; i < decimals; ++i) value *= 10;
  switch (rounding) {
    case Rounding::up:
      value += unit.bytes - 1;
      break;
    case Rounding::nearest:
      value += unit.bytes / 2;
      break;
    case Rounding::down:
      break;
  }
  return static_cast<std::uint64_t>(value / unit.bytes);
}

// The unit `bytes` is told in: the first in which it rounds up to less than 1024, ТБ at most.
SizeUnit size_unit(std::uint64_t bytes) {
  SizeUnit unit{0, 1024};
  while (unit.index + 1 < std::size(kSizeUnits) && scaled(bytes, unit, 0, Rounding::up) >= 1024) {
    unit.bytes *= 1024;
    ++unit.index;
  }
  return unit;
}

// One decimal below ten units, whole units from there on.
int usual_decimals(std::uint64_t bytes, SizeUnit unit) {
  return scaled(bytes, unit, 1, Rounding::up) < 100 ? 1 : 0;
}

// `bytes` in `unit` with `decimals` decimals after a comma, rounded as `rounding` says, the
// fraction's trailing zeros left off ("3,4 МБ", "16 МБ").
std::string size_in(std::uint64_t bytes, SizeUnit unit, int decimals, Rounding rounding) {
  std::uint64_t value = scaled(bytes, unit, decimals, rounding);
  std::uint64_t power = 1;
  for (int i = 0; i < decimals; ++i) power *= 10;
  std::string fraction = decimals > 0 ? fmt::format("{:0{}}", value % power, decimals) : "";
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (fraction.empty()) return fmt::format("{} {}", value / power, kSizeUnits[unit.index]);
  return fmt::format("{},{} {}", value / power, fraction, kSizeUnits[unit.index]);
}

}  // namespace

std::string byte_size_text(std::uint64_t bytes) {
  // "1 КБ" at least: a size that is needed is never told as nothing.
  bytes = std::max<std::uint64_t>(bytes, 1024);
  const SizeUnit unit = size_unit(bytes);
  return size_in(bytes, unit, usual_decimals(bytes, unit), Rounding::up);
}

ComparedSizes compared_size_texts(std::uint64_t needed, std::uint64_t free) {
  const std::uint64_t larger = std::max(needed, free);
  const SizeUnit unit = size_unit(larger);
  int decimals = usual_decimals(larger, unit);
  while (decimals < kMostSizeDecimals && needed != free &&
         scaled(needed, unit, decimals, Rounding::nearest) ==
             scaled(free, unit, decimals, Rounding::nearest)) {
    ++decimals;
  }
  return {size_in(needed, unit, decimals, Rounding::up),
          size_in(free, unit, decimals, Rounding::down)};
}

}  // namespace vellumark
