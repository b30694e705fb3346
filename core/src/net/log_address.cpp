#include "net/log_address.h"

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

#include "base/text.h"
#include "base/web_address.h"

namespace vellumark {

namespace {

constexpr std::string_view kHiddenAddress = "…";

// How libcurl reads the address a request is given (CURLOPT_URL): a missing scheme is guessed
// from the host, and any scheme is read (the request itself then refuses one it does not speak).
constexpr unsigned int kRequestAddressFlags = CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME;

struct CurlUrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// One part of a parsed address as the library keeps it; nullopt when the address has none.
std::optional<std::string> address_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string value(text);
  curl_free(text);
  return value;
}

}  // namespace

std::string address_for_log(std::string_view url) {
  const std::string address(trimmed_web_address(url));
  std::unique_ptr<CURLU, CurlUrlFree> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, address.c_str(), kRequestAddressFlags) !=
                     CURLUE_OK) {
    return std::string(kHiddenAddress);
  }
  const std::optional<std::string> scheme = address_part(parsed.get(), CURLUPART_SCHEME);
  const std::optional<std::string> host = address_part(parsed.get(), CURLUPART_HOST);
  if (!scheme || !host) return std::string(kHiddenAddress);
  std::string shown = *scheme + "://" + *host;
  if (const std::optional<std::string> port = address_part(parsed.get(), CURLUPART_PORT)) {
    shown += ":" + *port;
  }
  shown += address_part(parsed.get(), CURLUPART_PATH).value_or("/");
  if (truncate_chars(shown, kLongestLoggedAddress).size() == shown.size()) return shown;
  return truncate_chars(shown, kLongestLoggedAddress - 1) + std::string(kHiddenAddress);
}

}  // namespace vellumark
