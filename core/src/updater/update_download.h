#pragma once
// Downloading the installer that an update manifest names. The body streams into a temporary
// file in the updates folder while it is hashed, is verified against the manifest's digest and
// signature with the built-in key, and only then gets its final name, executable by its owner
// alone. Nothing that failed is left behind.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "model/records.h"
#include "net/artifact.h"
#include "net/http_client.h"

namespace vellumark {

// The most an installer may hold.
inline constexpr std::uint64_t kMaxInstallerBytes = 512ull * 1024 * 1024;

// "vellumark-{}-setup.run" with the version after sanitize_download_name, so the file always
// lies directly in the updates folder.
std::string installer_file_name(std::string_view version);

// Where and how one installer is fetched.
struct InstallerDownload {
  HttpClientOptions http;                        // trust; the time limits are the download's own
  std::filesystem::path updates_dir;             // made with its parents (mode 0700) when missing
  PublicKey key{};                               // the key the installer must be signed with
  std::uint64_t max_bytes = kMaxInstallerBytes;  // a longer body is refused while it arrives
};

// Fetches `manifest.url` (15 s to connect, 600 s in all), verifies the body with verify_artifact
// and renames it over `installer_file_name(manifest.version)` in the updates folder (an earlier
// file of that name is replaced). Returns the installer's path. Failures: check_offered_installer's
// texts before anything is fetched, the system's text for the folder or the file, the HTTP client's
// text (address, connection, TLS, time limit, a body over `max_bytes`), "установщик недоступен:
// {code} {reason}" for a status outside 200..299, and the verification's text; after any of them
// nothing new is left in the updates folder, and a folder this call made is removed again.
Result<std::filesystem::path> download_installer(const UpdateManifest& manifest,
                                                 const InstallerDownload& settings);

}  // namespace vellumark
