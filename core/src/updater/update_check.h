#pragma once
// Asking the maker's server whether a newer program exists: one GET of the update manifest, read
// as an UpdateManifest and compared with the running version. Nothing is verified or stored here;
// the installer's digest and signature are checked when it is downloaded.

#include <cstddef>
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

// The longest version a manifest may name, in bytes. The installer's file name is made of it and
// must stay far below the file system's 255 bytes; the banner shows it on one line.
inline constexpr std::size_t kMaxVersionBytes = 64;

// Whether the manifest names an installer that can be fetched and stored at all: its address
// must be https (the only kind the client fetches) and its version at most kMaxVersionBytes.
// Failures: "манифест: адрес установщика не https: {}" (the first 60 characters of the address as
// the log may show it, net/log_address.h) or "манифест: версия длиннее 64 байт".
Result<void> check_offered_installer(const UpdateManifest& manifest);

// The manifest address: `manifest_url` unchanged when it holds a character that is not Unicode
// white space, otherwise `default_url`.
std::string choose_manifest_url(const std::optional<std::string>& manifest_url,
                                std::string_view default_url);

// Fetches the manifest at `url` with a client made from `http` (its body capped at
// kMaxManifestBytes) and returns it when its version is newer than `current_version`, nullopt
// when it is not. Failures: the HTTP client's text (address, connection, TLS, time limit, a body
// over the cap), "манифест недоступен: {code} {reason}" for a status outside 200..299,
// "error decoding response body" for a body that is not one manifest, and, for a newer one,
// check_offered_installer's texts: an installer that could never be fetched is not offered.
Result<std::optional<UpdateManifest>> check_for_update(const HttpClientOptions& http,
                                                       const std::string& url,
                                                       std::string_view current_version);

}  // namespace vellumark
