/*
 * Compares dotted version texts. Each text is trimmed, its leading "v"s are dropped, it is split
 * at dots into numbers, and the numbers are compared in order.
 */
#include "base/version.h"

#include <algorithm>
#include <charconv>

#include "base/text.h"

namespace vellumark {

namespace {

// Removes every leading lower-case "v" after trimming, so "vv1.2" and " 1.2 " both give "1.2",
// while "V1.2" keeps its "V".
std::string_view normalise(std::string_view text) {
  std::string_view out = trim_unicode_space(text);
  while (out.starts_with('v')) out.remove_prefix(1);
  return out;
}

}  // namespace

std::uint64_t parse_version_part(std::string_view part) {
  const std::string_view digits = leading_digits(part);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  (void)end;
  // from_chars fails on an empty digit run and on a value past 64 bits, and both cases give 0.
  return error == std::errc() ? value : 0;
}

std::vector<std::uint64_t> version_parts(std::string_view text) {
  std::vector<std::uint64_t> parts;
  while (true) {
    const std::size_t dot = text.find('.');
    parts.push_back(parse_version_part(text.substr(0, dot)));
    // The last part is pushed before the loop stops, so "1." gives {1, 0} and an empty text gives
    // {0}.
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts;
}

bool is_newer_version(std::string_view candidate, std::string_view reference) {
  const auto a = version_parts(normalise(candidate));
  const auto b = version_parts(normalise(reference));
  // Missing parts count as 0, so "1.2" against "1.2.0" gives false.
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::uint64_t x = i < a.size() ? a[i] : 0;
    const std::uint64_t y = i < b.size() ? b[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

}  // namespace vellumark
