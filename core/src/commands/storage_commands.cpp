/*
 * Serves the storage commands. Each database command opens a connection of its own, makes one
 * storage call and turns its outcome into JSON. Settings commands read or rewrite the settings
 * file in the application-data folder. Backup and restore turn a one-time token into a file path
 * before they touch the database file. A failure at any step becomes the reply's failure
 * unchanged.
 */
#include "commands/storage_commands.h"

#include <utility>

#include "app/app_context.h"
#include "app/app_storage.h"
#include "base/utf8.h"
#include "dispatch/file_tokens.h"
#include "documents/client_folders.h"
#include "files/file_ops.h"
#include "json/records_json.h"
#include "storage/backup.h"
#include "storage/clients.h"
#include "storage/database.h"
#include "storage/restore.h"
#include "storage/setting_keys.h"
#include "storage/settings.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// Opens the database and replies with what `work` makes of the connection.
template <class Work>
Result<Reply> with_storage(const AppContext& app, Work work) {
  // The connection is a local, so it is closed when this call returns. work gets it by reference
  // and must return a Result whose value to_json accepts.
  auto connection = open_storage(app);
  if (!connection) return fail(connection.error());
  auto outcome = work(*connection);
  if (!outcome) return fail(outcome.error());
  return to_json(*outcome);
}

}  // namespace

Result<Reply> initialize_storage_command(AppContext& app, const CommandArgs&) {
  auto path = database_file(app);
  if (!path) return fail(path.error());
  // Unlike the other commands, this one goes through open_and_migrate with
  // database_check_notice(app), so creating the database and running its schema steps happen here.
  // The version is then read from the same migrated connection.
  auto connection = open_and_migrate(*path, database_check_notice(app));
  if (!connection) return fail(connection.error());
  auto version = read_schema_version(*connection);
  if (!version) return fail(version.error());
  return to_json(StorageStatus{repair_utf8(path->native()), *version});
}

Result<Reply> get_storage_state_command(AppContext& app, const CommandArgs&) {
  Json reply = Json::object();
  // Reads the atomic flag without opening the database, so this answer does not depend on the
  // database being free.
  reply["checking"] = app.database_check_under_way.load();
  return reply;
}

Result<Reply> list_clients_command(AppContext& app, const CommandArgs&) {
  auto connection = open_storage(app);
  if (!connection) return fail(connection.error());
  // Written straight from the stored profiles into the text the page receives: the list is tens
  // of megabytes for a broker's whole base, and every copy of it costs as much again.
  return Reply::write([&](std::string& text) { return append_client_list(*connection, text); });
}

Result<Reply> create_client_command(AppContext& app, const CommandArgs& args) {
  auto input = read_input<CreateClientInput>(args);
  if (!input) return fail(input.error());
  return with_storage(app, [&](Connection& db) {
    // A request without a stage creates the client at ClientStage::new_client.
    return insert_client(db, *app.clock, input->id, input->stage.value_or(ClientStage::new_client));
  });
}

Result<Reply> upsert_client_command(AppContext& app, const CommandArgs& args) {
  auto input = read_input<UpsertClientInput>(args);
  if (!input) return fail(input.error());
  return with_storage(app, [&](Connection& db) {
    return upsert_client_row(db, *app.clock, input->id, input->stage, input->profile);
  });
}

Result<Reply> change_client_stage_command(AppContext& app, const CommandArgs& args) {
  auto input = read_input<ChangeStageInput>(args);
  if (!input) return fail(input.error());
  return with_storage(app, [&](Connection& db) {
    return update_client_stage(db, *app.clock, input->client_id, input->stage);
  });
}

Result<Reply> list_audit_events_command(AppContext& app, const CommandArgs& args) {
  auto client_id = args.text("clientId");
  if (!client_id) return fail(client_id.error());
  return with_storage(app, [&](Connection& db) { return select_audit_events(db, *client_id); });
}

Result<Reply> get_setting_command(AppContext& app, const CommandArgs& args) {
  auto key = args.text("key");
  if (!key) return fail(key.error());
  auto folder = app_data_folder(app);
  if (!folder) return fail(folder.error());
  SettingsMap settings = load_settings(*folder);
  auto found = settings.find(*key);
  // An absent key answers null rather than an empty string, so the page can tell "unset" from "set
  // to empty".
  if (found == settings.end()) return Json(nullptr);
  return Json(found->second);
}

Result<Reply> set_setting_command(AppContext& app, const CommandArgs& args) {
  auto key = args.text("key");
  if (!key) return fail(key.error());
  auto value = args.text("value");
  if (!value) return fail(value.error());
  // The refusal comes before the data folder is looked up, so a dialog-only key is rejected even
  // when that folder cannot be found.
  if (setting_key::set_by_dialog_only(*key))
    return fail("папка клиентов выбирается только через «Выбрать»");
  auto folder = app_data_folder(app);
  if (!folder) return fail(folder.error());
  if (auto saved = update_setting(*folder, *key, *value); !saved) return fail(saved.error());
  return Json(nullptr);
}

Result<Reply> backup_database_command(AppContext& app, const CommandArgs& args) {
  auto token = args.optional_text("targetToken");
  if (!token) return fail(token.error());
  auto database = database_file(app);
  if (!database) return fail(database.error());
  // Checked before the token is spent, so the user can try again once the database exists.
  if (!regular_file_exists(*database)) return fail("база ещё не создана");
  // The token is consumed only once the database file is known to exist. The reply is the path
  // backup_to_file actually wrote.
  if (token->has_value()) {
    auto target = consume_token(**token, TokenKind::backup, *app.clock);
    if (!target) return fail(target.error());
    auto written = backup_to_file(*database, *target);
    if (!written) return fail(written.error());
    return Json(repair_utf8(written->native()));
  }
  // Without a token the copy goes to backups_folder beside the database, which needs a parent
  // directory. For example, a bare "x.db" has no parent path and is refused.
  if (!database->has_parent_path()) return fail("нет каталога базы");
  auto written = backup_to_folder(*database, backups_folder(*database), *app.clock);
  if (!written) return fail(written.error());
  return Json(repair_utf8(written->native()));
}

Result<Reply> restore_database_command(AppContext& app, const CommandArgs& args) {
  auto input = read_input<RestoreDatabaseInput>(args);
  if (!input) return fail(input.error());
  // The restore token is spent before the database path is looked up, so a failure from here on
  // still uses it up.
  auto source = consume_token(input->source_token, TokenKind::restore, *app.clock);
  if (!source) return fail(source.error());
  auto database = database_file(app);
  if (!database) return fail(database.error());
  auto restored = restore_from_file(*source, *database, *app.clock);
  if (!restored) return fail(restored.error());
  return Json(kept_database_text(*restored));
}

}  // namespace vellumark
