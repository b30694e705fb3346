#include "storage/database.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "base/log_names.h"
#include "files/file_ops.h"
#include "storage/database_checks.h"
#include "storage/own_schema.h"
#include "storage/settings.h"
#include "storage/stale_temporaries.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStep1 = R"(CREATE TABLE IF NOT EXISTS schema_migrations (
    version INTEGER PRIMARY KEY,
    applied_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS clients (
    id TEXT PRIMARY KEY,
    stage TEXT NOT NULL DEFAULT 'new',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    encrypted_payload BLOB NOT NULL DEFAULT X''
);

CREATE TABLE IF NOT EXISTS persons (
    id TEXT PRIMARY KEY,
    client_id TEXT NOT NULL REFERENCES clients(id) ON DELETE CASCADE,
    role TEXT NOT NULL,
    encrypted_payload BLOB NOT NULL DEFAULT X''
);

CREATE TABLE IF NOT EXISTS documents (
    id TEXT PRIMARY KEY,
    client_id TEXT NOT NULL REFERENCES clients(id) ON DELETE CASCADE,
    document_type TEXT NOT NULL,
    file_path TEXT NOT NULL,
    file_hash TEXT NOT NULL,
    ocr_status TEXT NOT NULL DEFAULT 'pending',
    expires_at TEXT
);

CREATE TABLE IF NOT EXISTS credit_applications (
    id TEXT PRIMARY KEY,
    client_id TEXT NOT NULL REFERENCES clients(id) ON DELETE CASCADE,
    encrypted_payload BLOB NOT NULL DEFAULT X''
);

CREATE TABLE IF NOT EXISTS bank_packs (
    bank_id TEXT NOT NULL,
    version TEXT NOT NULL,
    installed_at TEXT NOT NULL,
    signature BLOB NOT NULL,
    PRIMARY KEY (bank_id, version)
);

CREATE TABLE IF NOT EXISTS submissions (
    id TEXT PRIMARY KEY,
    client_id TEXT NOT NULL REFERENCES clients(id) ON DELETE CASCADE,
    bank_id TEXT NOT NULL,
    bank_pack_version TEXT NOT NULL,
    status TEXT NOT NULL,
    output_path TEXT,
    created_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS audit_events (
    id TEXT PRIMARY KEY,
    client_id TEXT REFERENCES clients(id) ON DELETE CASCADE,
    action TEXT NOT NULL,
    details TEXT NOT NULL DEFAULT '{}',
    created_at TEXT NOT NULL
);

INSERT OR IGNORE INTO schema_migrations(version) VALUES (1);
)";

constexpr std::string_view kStep2 =
    "ALTER TABLE clients ADD COLUMN profile_json TEXT NOT NULL DEFAULT '{}';";

constexpr std::string_view kStep3 =
    "ALTER TABLE documents ADD COLUMN ocr_text TEXT NOT NULL DEFAULT '';";

// The name of the file the broker imported: a document whose import was never written into its
// card is shown there again under the name the broker knows (and a client folder's file of that
// name is not imported twice). Rows stored before it keep an empty name.
constexpr std::string_view kStep4 =
    "ALTER TABLE documents ADD COLUMN source_name TEXT NOT NULL DEFAULT '';";

// Runs step `step` unless the file already has it. The write lock is taken before the version
// is read, so two processes opening one old file at once never both run a step: the second
// waits for the first, then finds the step done.
Result<void> apply_step(Connection& connection, std::int32_t step) {
  auto transaction = Transaction::begin(connection, "BEGIN IMMEDIATE");
  if (!transaction) return fail(transaction.error());
  auto version = read_schema_version(connection);
  if (!version) return fail(version.error());
  if (*version >= step) return transaction->commit();
  if (auto ok = connection.exec(kSchemaSteps[step - 1]); !ok) return ok;
  if (auto ok = connection.exec("PRAGMA user_version = " + std::to_string(step)); !ok) return ok;
  return transaction->commit();
}

// Puts a file into write-ahead-log mode (a no-op once it is). On a new file two openings at once
// may both try the switch from the rollback journal; SQLite then refuses one of them at once
// rather than waiting, since waiting could deadlock. That one tries again until the busy timeout.
Result<void> switch_to_log(Connection& connection) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    auto ok = connection.exec("PRAGMA journal_mode = 'WAL'");
    if (ok || (sqlite3_errcode(connection.handle()) & 0xFF) != SQLITE_BUSY ||
        std::chrono::steady_clock::now() >= give_up) {
      return ok;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

const std::array<std::string_view, kSchemaVersion> kSchemaSteps = {kStep1, kStep2, kStep3, kStep4};

fs::path database_file_in(const fs::path& app_data_dir) { return app_data_dir / "vellumark.db"; }

Result<Connection> open_and_migrate(const fs::path& path, const CheckNotice& notice) {
  if (path.has_parent_path()) {
    if (auto made = create_private_folders(path.parent_path()); !made) return fail(made.error());
  }
  // Commands run one at a time on the command worker, so whatever temporary copy a backup or
  // restore left beside the database now is one whose run was killed. A settings write may run
  // on the task pool meanwhile: its temporary file is removed under the settings lock.
  remove_stale_temporaries(path);
  remove_stale_settings_temporary(path.parent_path());
  // Made here rather than by SQLite, which would follow the umask, and whose log and index files
  // then take this file's mode.
  if (auto made = create_private_file_if_missing(path); !made) return fail(made.error());
  auto connection = Connection::open(path);
  if (!connection) return connection;
  const std::string setting_up = "set up " + private_name(path);
  // Before anything is read: a file that turns out damaged must keep its log as it was found,
  // and SQLite folds the log into the main file when the last connection closes.
  if (auto ok = connection->keep_log_on_close(); !ok) return fail(ok.error().within(setting_up));
  connection->set_busy_timeout_ms(kBusyTimeoutMs);
  // Read before anything is set: the switch to the log would write a file's header, and a file
  // of another release, or one that fails its check, stays exactly as it was found.
  auto version = read_known_schema_version(*connection);
  if (!version) return fail(version.error().within(setting_up));
  if (*version < kSchemaVersion) {
    const std::string checking =
        fmt::format("check {} before its schema steps", private_name(path));
    if (notice) notice(true);
    auto sound = check_before_steps(path);
    if (notice) notice(false);
    if (!sound) return fail(sound.error().within(checking));
  }
  // The steps a file lacks run only on the tables its version names: a step over tables of
  // another version would fail halfway, at every opening. A file that says it has every step is
  // held to its tables too, at every opening (the check reads only the schema's own rows): with
  // an earlier release's tables, every statement that needs a later column would fail.
  if (auto labelled = check_schema_label(*connection); !labelled) {
    return fail(labelled.error().within(fmt::format("check the tables of {}", private_name(path))));
  }
  if (auto ok = switch_to_log(*connection); !ok) return fail(ok.error().within(setting_up));
  if (auto ok = connection->exec("PRAGMA foreign_keys = 'ON'"); !ok) {
    return fail(ok.error().within(setting_up));
  }
  connection->fold_log_from(kLogFoldPages);
  // An up-to-date file (the usual case) is only read: no write lock is taken.
  for (std::int32_t step = 1; step <= kSchemaVersion && *version < kSchemaVersion; ++step) {
    if (auto ok = apply_step(*connection, step); !ok) {
      return fail(
          ok.error().within(fmt::format("migrate {} to schema step {}", private_name(path), step)));
    }
  }
  return connection;
}

Result<void> fold_log(const fs::path& path) {
  std::error_code error;
  const fs::path log = path.string() + "-wal";
  if (fs::file_size(log, error) == 0 || error) return {};
  return checkpoint_database(path);
}

Result<std::int32_t> read_schema_version(Connection& connection) {
  auto value = connection.query_int("PRAGMA user_version");
  if (!value) return fail(value.error());
  return static_cast<std::int32_t>(*value);
}

std::string newer_schema_text(std::int32_t version, NewerSchemaIn where) {
  if (where == NewerSchemaIn::copy) {
    return fmt::format(
        "копия сделана более новой версией Веллумарка (схема v{}, эта программа знает до v{})",
        version, kSchemaVersion);
  }
  return fmt::format(
      "база создана более новой версией Веллумарка (схема v{}, эта программа знает до v{}) — "
      "обновите программу; база оставлена как есть",
      version, kSchemaVersion);
}

Result<std::int32_t> read_known_schema_version(Connection& connection) {
  auto version = read_schema_version(connection);
  if (!version) return fail(version.error());
  if (*version <= kSchemaVersion) return *version;
  const char* file = sqlite3_db_filename(connection.handle(), "main");
  return fail(Failure(newer_schema_text(*version, NewerSchemaIn::live_database),
                      fmt::format("{}: schema version {} is newer than this program's {}",
                                  file != nullptr ? private_name(file) : "the database", *version,
                                  kSchemaVersion)));
}

}  // namespace vellumark
