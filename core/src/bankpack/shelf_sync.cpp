#include "bankpack/shelf_sync.h"

#include <fmt/format.h>
#include <unistd.h>

#include <mutex>

#include "bankpack/envelope.h"
#include "bankpack/original_store.h"
#include "bankpack/pack_files.h"
#include "bankpack/pack_header.h"
#include "base/utf8.h"
#include "base/version.h"
#include "files/file_ops.h"
#include "files/regular_file.h"
#include "json/records_json.h"
#include "net/log_address.h"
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
  if (!envelope) {
    return fail(envelope.error().prefixed(fmt::format("{}: ", name)).within(name));
  }
  if (Result<void> verified = verify_envelope(*envelope, key); !verified) {
    return fail(verified.error().within("verify " + name));
  }
  return FetchedEnvelope{std::move(*body), std::move(*envelope)};
}

// The version of the pack cached in `bank_folder`, when its file holds an envelope that still
// verifies and whose pack names a version; anything else counts as no cached pack (the scan
// rejects it, so it holds nothing worth keeping).
std::optional<std::string> cached_version(const fs::path& bank_folder, const PublicKey& key) {
  Result<std::string> text = read_own_file(bank_folder / kPackFileName, kMaxTextBytes);
  if (!text) return std::nullopt;
  Result<SignedPackEnvelope> envelope = parse_signed_pack_envelope(*text);
  if (!envelope || !verify_envelope(*envelope, key)) return std::nullopt;
  return read_pack_header(envelope->payload).version;
}

// Whether a verified pack may take the place of its bank's cached one: it must be the pack its
// index entry names, its own bank id and version those of the entry, and newer than the cached
// pack, so that neither an older signed pack nor another bank's ever replaces a good one.
// Failures name the shelf file: "{file}: в пакете нет bank_id", "{file}: пакет банка «{}», а в
// индексе «{}»", "{file}: в пакете нет version", "{file}: версия пакета «{}», а в индексе «{}»",
// "{file}: версия {} не новее сохранённой {}".
Result<void> check_pack_fits(const ShelfEntry& entry, const PackHeader& header,
                             const fs::path& bank_folder, const PublicKey& key) {
  if (!header.bank_id) return fail(fmt::format("{}: в пакете нет bank_id", entry.file));
  if (*header.bank_id != entry.bank_id) {
    return fail(fmt::format("{}: пакет банка «{}», а в индексе «{}»", entry.file, *header.bank_id,
                            entry.bank_id));
  }
  if (!header.version) return fail(fmt::format("{}: в пакете нет version", entry.file));
  if (*header.version != entry.version) {
    return fail(fmt::format("{}: версия пакета «{}», а в индексе «{}»", entry.file, *header.version,
                            entry.version));
  }
  std::optional<std::string> cached = cached_version(bank_folder, key);
  if (cached && !is_newer_version(entry.version, *cached)) {
    return fail(
        fmt::format("{}: версия {} не новее сохранённой {}", entry.file, entry.version, *cached));
  }
  return {};
}

// Refreshes the bank's original form from the shelf file `name` unless it is current.
Result<void> refresh_original(HttpClient& client, std::string_view base, const fs::path& folder,
                              const std::string& name, const PublicKey& key) {
  if (original_is_current(folder, name)) return {};
  Result<FetchedEnvelope> fetched = fetch_envelope(client, base, name, key);
  if (!fetched) return fail(fetched.error());
  Result<OriginalForm> form = decode_original_entry(fetched->envelope.payload);
  if (!form) return fail(form.error().within("read " + name));
  return within_step("store the original form in " + folder.string(),
                     [&] { return store_original(folder, *form, name); });
}

// Whether the shelf's version of a bank is to be fetched.
bool wanted(const KnownVersions& known, const ShelfEntry& entry) {
  auto found = known.find(entry.bank_id);
  return found == known.end() || is_newer_version(entry.version, found->second);
}

// Writes the pack's envelope text under a hidden name, flushes it and renames it into place, in
// the bank's folder only when that is a real folder: a link there would carry the write elsewhere.
Result<void> write_pack(const fs::path& bank_folder, std::string_view text) {
  if (Result<void> made = create_private_folders(bank_folder); !made) return made;
  if (Result<void> real = require_real_folder(bank_folder); !real) return real;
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
  if (!index_envelope) return fail(index_envelope.error().prefixed("index: ").within("index"));
  Result<PublicKey> key = decode_pack_key(request.key_hex);
  if (!key) return fail(key.error());
  if (Result<void> verified = verify_envelope(*index_envelope, *key); !verified) {
    return fail(verified.error().within("verify the index " + address_for_log(request.index_url)));
  }
  Result<ShelfIndex> index = parse_shelf_index(index_envelope->payload);
  if (!index) return fail(index.error().prefixed("index payload: ").within("index payload"));
  if (index->packs.size() > kMaxShelfEntries) {
    return fail(fmt::format("index payload: в индексе {} пакетов, больше {}", index->packs.size(),
                            kMaxShelfEntries));
  }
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
        request.report(
            fmt::format("[bankpack] оригинал {}: {}", entry.bank_id, refreshed.error().trail));
      }
    }

    if (!wanted(request.known, entry)) continue;
    Result<FetchedEnvelope> pack = fetch_envelope(client, base, entry.file, *key);
    if (!pack) return fail(pack.error());
    PackHeader header = read_pack_header(pack->envelope.payload);
    // A pack that is not the one its entry names is passed over and the cache keeps its own;
    // the other banks' packs still come.
    if (Result<void> fits = check_pack_fits(entry, header, bank_folder, *key); !fits) {
      if (request.report) {
        request.report(fmt::format("[bankpack] пакет {}: {}", entry.bank_id, fits.error().trail));
      }
      continue;
    }
    if (Result<void> written = write_pack(bank_folder, pack->text); !written) {
      return fail(written.error().within(fmt::format("cache the pack of {}", entry.bank_id)));
    }
    synced.push_back({entry.bank_id, entry.version, std::move(header.edition)});
  }
  return synced;
}

}  // namespace vellumark
