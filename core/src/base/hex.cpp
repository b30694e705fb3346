#include "base/hex.h"

#include "base/text.h"

namespace vellumark {

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
  return out;
}

Result<std::vector<std::uint8_t>> hex_decode(std::string_view text) {
  const std::string_view trimmed = trim_unicode_space(text);
  if (trimmed.size() % 2 != 0) return fail("нечётная длина hex-строки");
  std::vector<std::uint8_t> out;
  out.reserve(trimmed.size() / 2);
  for (std::size_t i = 0; i < trimmed.size(); i += 2) {
    const int high = hex_digit_value(trimmed[i]);
    const int low = hex_digit_value(trimmed[i + 1]);
    // One fixed text for any bad pair; the built-in key's failure passes it on unchanged.
    if (high < 0 || low < 0) return fail("hex: invalid digit found in string");
    out.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return out;
}

}  // namespace vellumark
