#include "updater/update_check.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/text.h"
#include "base/version.h"
#include "json/records_json.h"
#include "net/log_address.h"
#include "storage/settings.h"

namespace vellumark {

namespace {

// How many characters of a refused address its message quotes.
constexpr std::size_t kQuotedAddressChars = 60;

}  // namespace

Result<void> check_offered_installer(const UpdateManifest& manifest) {
  if (!is_https_address(manifest.url)) {
    // Told without a login, query or fragment: the text reaches the window and the log.
    return fail(fmt::format("манифест: адрес установщика не https: {}",
                            truncate_chars(address_for_log(manifest.url), kQuotedAddressChars)));
  }
  if (manifest.version.size() > kMaxVersionBytes) {
    return fail(fmt::format("манифест: версия длиннее {} байт", kMaxVersionBytes));
  }
  return {};
}

std::string choose_manifest_url(const std::optional<std::string>& manifest_url,
                                std::string_view default_url) {
  return setting_or_default(manifest_url, default_url);
}

Result<std::optional<UpdateManifest>> check_for_update(const HttpClientOptions& http,
                                                       const std::string& url,
                                                       std::string_view current_version) {
  HttpClientOptions options = http;
  options.max_text_bytes = std::min(options.max_text_bytes, kMaxManifestBytes);
  Result<std::unique_ptr<HttpClient>> client = make_http_client(options);
  if (!client) return fail(client.error());
  Result<std::string> body = checked_get(**client, url, "манифест недоступен");
  if (!body) return fail(body.error().within("check for an update"));
  // The reader's detailed texts describe the server's mistake, not the broker's: one text serves.
  Result<UpdateManifest> manifest = parse_update_manifest(*body);
  if (!manifest) {
    return fail(
        manifest.error().retold("error decoding response body").within("read the manifest"));
  }
  if (!is_newer_version(manifest->version, current_version)) return std::nullopt;
  if (Result<void> offered = check_offered_installer(*manifest); !offered) {
    return fail(offered.error());
  }
  return std::optional<UpdateManifest>(std::move(*manifest));
}

}  // namespace vellumark
