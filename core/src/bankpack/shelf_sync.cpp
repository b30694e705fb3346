#include "bankpack/shelf_sync.h"

#include <fmt/format.h>
#include <unistd.h>

#include <mutex>

#include "bankpack/envelope.h"
#include "bankpack/original_store.h"
#include "bankpack/pack_files.h"
#include "base/utf8.h"
#include "base/version.h"
#include "files/file_ops.h"
#include "json/records_json.h"
#include "paths/identifier.h"
#include "storage/settings.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// A hidden name without the pack extension: the scan never reads a pack while it is written.
constexpr std::string_view kPackTemporary = ".fields.signed.json.part";

// The one writer of the pack cache at a time, in this process (one instance runs per user).
std::mutex& shelf_sync_lock() {
  static std::mutex lock;
  return lock;
}

// Fetches `url` and gives its body as text, broken UTF-8 replaced. Fails as checked_get does:
// "{label}: {status}" for a status outside 2xx, the client's text for a failed request.
Result<std::string> fetch_text(HttpClient& client, const std::string& url, std::string_view label) {
  Result<std::string> body = checked_get(client, url, label);
  if (!body || is_valid_utf8(*body)) return body;
  return repair_utf8(*body);
}

// A shelf file's address: the base, "/" and the name as the index gives it.
std::string shelf_file_url(std::string_view base, std::string_view name) {
  return fmt::format("{}/{}", base, name);
}

// A shelf file whose envelope was read and verified.
struct FetchedEnvelope {
  std::string text;             // the body as read
  SignedPackEnvelope envelope;  // what it holds
};

// Fetches the shelf file `name`, reads its envelope and verifies it. Failures: the client's text,
// "{name}: {status}", "{name}: {reader's text}" or verify_artifact's text.
Result<FetchedEnvelope> fetch_envelope(HttpClient& client, std::string_view base,
                                       const std::string& name, const PublicKey& key) {
  Result<std::string> body = fetch_text(client, shelf_file_url(base, name), name);
  if (!body) return fail(body.error());
  Result<SignedPackEnvelope> envelope = parse_signed_pack_envelope(*body);
  if (!envelope) return fail(fmt::format("{}: {}", name, envelope.error()));
  if (Result<void> verified = verify_envelope(*envelope, key); !verified) {
    return fail(verified.error());
  }
  return FetchedEnvelope{std::move(*body), std::move(*envelope)};
}

// The pack's top-level "edition" text, if its payload is a JSON object that has one.
std::optional<std::string> pack_edition(std::string_view payload) {
  Result<Json> value = parse_json_text(payload);
  if (!value || !value->is_object()) return std::nullopt;
  auto edition = value->find("edition");
  if (edition == value->end() || !edition->is_string()) return std::nullopt;
  return edition->get<std::string>();
}

// Refreshes the bank's original form from the shelf file `name` unless it is current.
Result<void> refresh_original(HttpClient& client, std::string_view base, const fs::path& folder,
                              const std::string& name, const PublicKey& key) {
  if (original_is_current(folder, name)) return {};
  Result<FetchedEnvelope> fetched = fetch_envelope(client, base, name, key);
  if (!fetched) return fail(fetched.error());
  Result<OriginalForm> form = decode_original_entry(fetched->envelope.payload);
  if (!form) return fail(form.error());
  return store_original(folder, *form, name);
}

// Whether the shelf's version of a bank is to be fetched.
bool wanted(const KnownVersions& known, const ShelfEntry& entry) {
  auto found = known.find(entry.bank_id);
  return found == known.end() || is_newer_version(entry.version, found->second);
}

// Writes the pack's envelope text under a hidden name, flushes it and renames it into place.
Result<void> write_pack(const fs::path& bank_folder, std::string_view text) {
  if (Result<void> made = create_private_folders(bank_folder); !made) return made;
  const fs::path temporary = bank_folder / kPackTemporary;
  Result<void> written = write_file_atomically(temporary, bank_folder / kPackFileName, text);
  if (!written) ::unlink(temporary.c_str());
  return written;
}

}  // namespace

std::string shelf_index_address(const std::optional<std::string>& index_url,
                                std::string_view default_address) {
  return setting_or_default(index_url, default_address);
}

Result<std::vector<SyncedPack>> sync_from_shelf(const ShelfSyncRequest& request) {
  std::lock_guard serialised(shelf_sync_lock());

  Result<std::unique_ptr<HttpClient>> made = make_http_client(request.http);
  if (!made) return fail(made.error());
  HttpClient& client = **made;

  // The index: nothing is written until every step of it has passed.
  Result<std::string> body = fetch_text(client, request.index_url, "полка недоступна");
  if (!body) return fail(body.error());
  Result<SignedPackEnvelope> index_envelope = parse_signed_pack_envelope(*body);
  if (!index_envelope) return fail(fmt::format("index: {}", index_envelope.error()));
  Result<PublicKey> key = decode_pack_key(request.key_hex);
  if (!key) return fail(key.error());
  if (Result<void> verified = verify_envelope(*index_envelope, *key); !verified) {
    return fail(verified.error());
  }
  Result<ShelfIndex> index = parse_shelf_index(index_envelope->payload);
  if (!index) return fail(fmt::format("index payload: {}", index.error()));
  const std::size_t last_slash = request.index_url.rfind('/');
  if (last_slash == std::string::npos) return fail("некорректный URL полки");
  const std::string_view base = std::string_view(request.index_url).substr(0, last_slash);
  if (!request.cache_root) return fail(request.cache_root.error());
  const fs::path& root = *request.cache_root;

  std::vector<SyncedPack> synced;
  for (const ShelfEntry& entry : index->packs) {
    // No path is built from a bank id before it passed the identifier rule.
    if (Result<void> id = check_identifier(entry.bank_id); !id) return fail(id.error());
    const fs::path bank_folder = root / entry.bank_id;

    if (entry.original) {
      Result<void> refreshed =
          refresh_original(client, base, bank_folder / kOriginalFolder, *entry.original, *key);
      if (!refreshed && request.report) {
        request.report(fmt::format("[bankpack] оригинал {}: {}", entry.bank_id, refreshed.error()));
      }
    }

    if (!wanted(request.known, entry)) continue;
    Result<FetchedEnvelope> pack = fetch_envelope(client, base, entry.file, *key);
    if (!pack) return fail(pack.error());
    std::optional<std::string> edition = pack_edition(pack->envelope.payload);
    if (Result<void> written = write_pack(bank_folder, pack->text); !written) {
      return fail(written.error());
    }
    synced.push_back({entry.bank_id, entry.version, std::move(edition)});
  }
  return synced;
}

}  // namespace vellumark
