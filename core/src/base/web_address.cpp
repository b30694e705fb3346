/*
 * Trims bytes at or below 0x20 from both ends of an address and reads its scheme, returning views
 * into the caller's text.
 */
#include "base/web_address.h"

#include "base/text.h"

namespace vellumark {

std::string_view trimmed_web_address(std::string_view url) {
  auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!url.empty() && is_c0_or_space(url.front())) url.remove_prefix(1);
  while (!url.empty() && is_c0_or_space(url.back())) url.remove_suffix(1);
  return url;
}

std::string_view web_address_scheme(std::string_view url) {
  // "http:x" gives "http". "1http:" gives empty, because the scheme must start with a letter.
  if (url.empty() || !is_ascii_letter(url.front())) return {};
  for (std::size_t i = 1; i < url.size(); ++i) {
    const char c = url[i];
    if (c == ':') return url.substr(0, i);
    if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') return {};
  }
  // A text with no ":" has no scheme.
  return {};
}

}  // namespace vellumark
