#pragma once
// Asking the maker's server whether a newer program exists: one GET of the update manifest, read
// as an UpdateManifest and compared with the running version. Nothing is verified or stored here;
// the installer's digest and signature are checked when it is downloaded.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "model/records.h"
#include "net/http_client.h"

namespace vellumark {

// The most a manifest may hold: a few short texts, so anything larger is not one.
inline constexpr std::uint64_t kMaxManifestBytes = 64 * 1024;

// The manifest address: `manifest_url` unchanged when it holds a character that is not Unicode
// white space, otherwise `default_url`.
std::string choose_manifest_url(const std::optional<std::string>& manifest_url,
                                std::string_view default_url);

// Fetches the manifest at `url` with a client made from `http` (its body capped at
// kMaxManifestBytes) and returns it when its version is newer than `current_version`, nullopt
// when it is not. Failures: the HTTP client's text (address, connection, TLS, time limit, a body
// over the cap), "манифест недоступен: {code} {reason}" for a status outside 200..299, and
// "error decoding response body" for a body that is not one manifest.
Result<std::optional<UpdateManifest>> check_for_update(const HttpClientOptions& http,
                                                       const std::string& url,
                                                       std::string_view current_version);

}  // namespace vellumark
