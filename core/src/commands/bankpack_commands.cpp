/*
 * Serves the bank-pack commands from a cache folder under the application-data folder. They list
 * the cached packs checked with the build's public key, open a pack's original form, and sync
 * packs from a signed index on the server. Each command returns the first failing argument or step
 * unchanged. Log lines about packs go through write_bankpack_line so their "[bankpack] " head is
 * passed apart from the rest.
 */
#include "commands/bankpack_commands.h"

#include <fmt/format.h>

#include "app/app_context.h"
#include "app/app_storage.h"
#include "app/build_config.h"
#include "app/log_folders.h"
#include "bankpack/cache_scan.h"
#include "bankpack/envelope.h"
#include "bankpack/original_form.h"
#include "bankpack/pack_files.h"
#include "bankpack/shelf_sync.h"
#include "base/log_line.h"
#include "commands/opening_commands.h"
#include "json/records_json.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// The pack cache under the application-data folder; nothing is created.
Result<fs::path> pack_cache_root(const AppContext& app) {
  // Only joins the cache folder name onto the application-data folder, and a failure to find that
  // folder passes through.
  return app_data_folder(app).transform([](fs::path folder) { return folder / kPackCacheFolder; });
}

// Writes a line of the pack catalogue to the log with its "[bankpack] " head kept whole.
void write_bankpack_line(std::string_view line, const LogFolders& folders) {
  constexpr std::string_view kHead = "[bankpack] ";
  // A line without the head is logged with an empty head and its whole text as the body.
  const std::size_t head = line.starts_with(kHead) ? kHead.size() : 0;
  write_log_line(line.substr(0, head), line.substr(head), folders);
}

}  // namespace

std::string default_shelf_index_url(std::string_view server_origin) {
  // Appends the fixed signed-index path to the origin exactly as given.
  return fmt::format("{}/promo/bankpack/index.signed.json", server_origin);
}

Result<Reply> load_bankpacks_command(AppContext& app, const CommandArgs&) {
  Result<fs::path> root = pack_cache_root(app);
  if (!root) return fail(root.error());
  Result<PublicKey> key = decode_pack_key(kPublicKeyHex);
  if (!key) return fail(key.error());
  PackScan scan = scan_bank_packs(*root, *key);
  // Packs that failed the scan go to the log in one line, while the packs that passed are still
  // returned.
  if (!scan.errors.empty()) write_bankpack_line(skipped_packs_line(scan.errors), log_folders(app));
  return to_json(scan.packs);
}

Result<Reply> open_bankpack_original_command(AppContext& app, const CommandArgs& args) {
  Result<std::string> bank_id = args.text("bankId");
  if (!bank_id) return fail(bank_id.error());
  // The cache root is passed as a Result, failure included, so open_original_form receives it
  // whether or not the folder was found.
  Result<std::string> opened = open_original_form(opener_of(app), pack_cache_root(app), *bank_id);
  if (!opened) return fail(opened.error());
  return Json(*opened);
}

Result<Reply> sync_bankpacks_command(AppContext& app, const CommandArgs& args) {
  Result<Json> known = read_known_versions(args);
  if (!known) return fail(known.error());
  Result<std::optional<std::string>> index_url = args.optional_text("indexUrl");
  if (!index_url) return fail(index_url.error());

  ShelfSyncRequest request;
  // Each known entry's value is read as text under its key, and insert_or_assign keeps the last
  // value for a repeated key.
  for (auto entry = known->begin(); entry != known->end(); ++entry) {
    request.known.insert_or_assign(entry.key(), entry.value().get<std::string>());
  }
  // The optional indexUrl and the server's default index address both go to shelf_index_address,
  // which settles the address used.
  request.index_url = shelf_index_address(*index_url, default_shelf_index_url(app.server_origin));
  request.key_hex = kPublicKeyHex;
  // The cache root stays a Result here as well, so the command does not fail up front when the
  // folder is missing.
  request.cache_root = pack_cache_root(app);
  request.http = app.http;
  // The report callback holds its own LogFolders value, taken once from the context before the
  // sync starts.
  request.report = [folders = log_folders(app)](const std::string& line) {
    write_bankpack_line(line, folders);
  };
  Result<std::vector<SyncedPack>> synced = sync_from_shelf(request);
  if (!synced) return fail(synced.error());
  return to_json(*synced);
}

}  // namespace vellumark
