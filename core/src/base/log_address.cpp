#include "base/log_address.h"

#include "base/web_address.h"

namespace vellumark {

namespace {

constexpr std::string_view kHiddenAddress = "…";

}  // namespace

std::string address_for_log(std::string_view url) {
  url = trimmed_web_address(url);
  const std::size_t scheme = web_address_scheme(url).size();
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
