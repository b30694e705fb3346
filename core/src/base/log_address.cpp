#include "base/log_address.h"

namespace vellumark {

namespace {

constexpr std::string_view kHiddenAddress = "…";

bool is_scheme_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The length of the scheme that `url` begins with (a letter, then letters, digits, "+", "-" or
// "."), up to its ":"; 0 when it begins with none.
std::size_t scheme_length(std::string_view url) {
  if (url.empty() || !is_scheme_letter(url.front())) return 0;
  for (std::size_t i = 1; i < url.size(); ++i) {
    const char c = url[i];
    if (c == ':') return i;
    const bool allowed =
        is_scheme_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!allowed) return 0;
  }
  return 0;
}

std::string_view trimmed_address(std::string_view url) {
  auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!url.empty() && is_c0_or_space(url.front())) url.remove_prefix(1);
  while (!url.empty() && is_c0_or_space(url.back())) url.remove_suffix(1);
  return url;
}

}  // namespace

std::string address_for_log(std::string_view url) {
  url = trimmed_address(url);
  const std::size_t scheme = scheme_length(url);
  if (scheme == 0) return std::string(kHiddenAddress);
  std::string shown(url.substr(0, scheme + 1));
  std::string_view rest = url.substr(scheme + 1);
  if (!rest.starts_with("//")) return shown + std::string(kHiddenAddress);
  shown += "//";
  rest.remove_prefix(2);
  // The query and the fragment go first; whatever precedes an "@" in what is left is a login.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
    rest.remove_prefix(at + 1);
  }
  shown += rest;
  return shown;
}

}  // namespace vellumark
