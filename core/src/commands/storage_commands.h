#pragma once
// Commands over the database, the settings file and database backups. Each database command
// opens its own connection and closes it before it answers; nothing is kept between commands.

#include "dispatch/command.h"

namespace vellumark {

// `initialize_storage`: opens (and if need be creates and migrates) the database; replies
// StorageStatus {database_path, schema_version}.
Result<Reply> initialize_storage_command(AppContext& app, const CommandArgs& args);
// `get_storage_state`: {"checking": true} while a check of the database before its schema steps
// is under way (the start screen says the base is being checked), else {"checking": false}. A
// task: it answers while the command worker runs the check.
Result<Reply> get_storage_state_command(AppContext& app, const CommandArgs& args);
// `list_clients`: every Client, most recently changed first.
Result<Reply> list_clients_command(AppContext& app, const CommandArgs& args);
// `create_client` (`input`: CreateClientInput): a new client with an empty profile.
Result<Reply> create_client_command(AppContext& app, const CommandArgs& args);
// `upsert_client` (`input`: UpsertClientInput): inserts or replaces the client; replies it.
Result<Reply> upsert_client_command(AppContext& app, const CommandArgs& args);
// `change_client_stage` (`input`: ChangeStageInput): the stage and its audit event; the Client.
Result<Reply> change_client_stage_command(AppContext& app, const CommandArgs& args);
// `list_audit_events` (`clientId`): the client's events, oldest first.
Result<Reply> list_audit_events_command(AppContext& app, const CommandArgs& args);
// `get_setting` (`key`): the value text, or null when absent.
Result<Reply> get_setting_command(AppContext& app, const CommandArgs& args);
// `set_setting` (`key`, `value`): stores the value; a key only its dialog sets
// (setting_key::set_by_dialog_only, the clients folder) is refused. Replies null.
Result<Reply> set_setting_command(AppContext& app, const CommandArgs& args);
// `backup_database` (`targetToken`: a "backup" token, or null for the automatic backup): the
// path of the copy.
Result<Reply> backup_database_command(AppContext& app, const CommandArgs& args);
// `restore_database` (`input`: {source_token}, a "restore" token): replaces the database by the
// checked copy, keeping a safety copy of the old one. Replies what became of the old one, in the
// broker's words (kept_database_text(): the name of the copy kept beside the new one).
Result<Reply> restore_database_command(AppContext& app, const CommandArgs& args);

}  // namespace vellumark
