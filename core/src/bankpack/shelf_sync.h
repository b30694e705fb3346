#pragma once
// Bringing the pack cache up to date with the shelf: the signed index is fetched and verified,
// each bank's original form is refreshed, and every pack newer than the one the page has is
// fetched, verified and put in place. Nothing unverified is written, and a pack file is replaced
// only by one rename, so the cache always holds the last good pack.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "model/records.h"
#include "net/http_client.h"

namespace vellumark {

// The most entries an index may list: one per bank, 28 banks today. A run makes up to two
// requests per entry, so an index of 100,000 entries would hold the sync for hours.
inline constexpr std::size_t kMaxShelfEntries = 256;

// Bank id -> the version of the pack the page has.
using KnownVersions = std::map<std::string, std::string, std::less<>>;

// Receives one diagnostic line (without line end).
using DiagnosticSink = std::function<void(const std::string& line)>;

// What one run needs.
struct ShelfSyncRequest {
  KnownVersions known;                       // packs the page has; others count as absent
  std::string index_url;                     // the index address (shelf_index_address())
  std::string_view key_hex;                  // the built-in key, 64 hexadecimal characters
  Result<std::filesystem::path> cache_root;  // the `bankpacks` folder, or why there is none
  HttpClientOptions http;                    // how the run's one client is made
  DiagnosticSink report;                     // where a failed original's line goes
};

// The index address of a run: `index_url` when it is given and not blank (used as given, blanks
// included), else `default_address`.
std::string shelf_index_address(const std::optional<std::string>& index_url,
                                std::string_view default_address);

// One run; runs of the process are serialised (a second caller waits for the first to end). The
// index stage writes nothing: a failure there ends the run with "полка недоступна: {status}",
// "index: {}", a key text, verify_artifact's text, "index payload: {}" (an index of more than
// kMaxShelfEntries entries included), "некорректный URL полки", the cache lookup's or the
// client's text. Then, per index entry in order: the bank id must pass check_identifier (else
// the run ends with its text, before any path is built); the original form is refreshed unless
// current (a failure becomes the line "[bankpack] оригинал {bank}: {}" and the run goes on); a
// pack not newer than the known version is skipped; otherwise it is fetched and verified. A
// verified pack whose own bank id or version is not its entry's, or that is not newer than the
// cached pack of the bank, is passed over with the line "[bankpack] пакет {bank}: {}", the cache
// untouched; any other is written into the bank's folder (which must be a real folder, not a
// link) and listed. A failure of the fetch or the write ends the run with "{file}: {}",
// verify_artifact's text or the system's text; packs written before stay.
Result<std::vector<SyncedPack>> sync_from_shelf(const ShelfSyncRequest& request);

}  // namespace vellumark
