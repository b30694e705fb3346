#pragma once
// The database file `vellumark.db` in the application-data folder: where it is, how a connection
// is opened and configured, and the schema steps that every opening applies.
//
// There is no long-lived connection: each database command opens the file with open_storage()
// (app/app_storage.h), does its work and lets the connection close when it returns.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "storage/connection.h"

namespace vellumark {

// The schema version that every opening brings a database up to.
inline constexpr std::int32_t kSchemaVersion = 4;

// How many pages the write-ahead log may gather before a commit folds it into the main file
// (SQLite's own default size, about 4 MB). Each opening reads the whole log to find its pages, so
// a small log keeps openings quick.
inline constexpr int kLogFoldPages = 1000;

// Told true when a check of the database before its schema steps begins, and false when it ends:
// on a large base and a slow disk it may take minutes, and the start screen says so meanwhile.
using CheckNotice = std::function<void(bool checking)>;

// The texts of the schema steps; step n (from 1) brings a database to version n.
extern const std::array<std::string_view, kSchemaVersion> kSchemaSteps;

// `vellumark.db` in the application-data folder `app_data_dir`. Nothing is created.
std::filesystem::path database_file_in(const std::filesystem::path& app_data_dir);

// Opens `path` as the program's database: creates missing folders (0700), removes temporary
// copies that a killed backup or restore left (remove_stale_temporaries) and the temporary file
// of a killed settings write beside it (remove_stale_settings_temporary), opens or creates the
// file, busy timeout 5 s, reads its schema version, then sets write-ahead logging and foreign
// keys on and runs every schema step the file lacks, each in its own transaction. Nothing is
// written to a file this program cannot vouch for, its log included:
//   - a version newer than known is refused (read_known_schema_version());
//   - a file that lacks a step is checked first (check_before_steps(): the integrity check,
//     through the log, however long it takes; `notice` is told true as it begins and false as it
//     ends), and one that fails is refused, for a restore to keep aside as found;
//   - so is a file whose tables are not those its version names (check_schema_label(): a version
//     below 0, or tables of another version, this program's own version included), on which a
//     step would fail halfway, or a statement of the program at every opening.
// Failure: those refusals, or the file-system or SQLite message; steps committed before a failure
// stay.
//
// The write-ahead log outlives the connection: closing it does not fold the log into the main
// file, which would flush both files and make the next write start a new log. Committed data in
// the log is as safe as in the main file (every commit is flushed to it, and any later opening
// reads it); a commit that leaves kLogFoldPages or more in the log folds it, and fold_log() folds
// it at the end of a session.
Result<Connection> open_and_migrate(const std::filesystem::path& path,
                                    const CheckNotice& notice = {});

// Folds the write-ahead log of the database at `path` into the main file and removes the log,
// when there is a log with anything in it and the database checks sound (checkpoint_database():
// the integrity check, through the log, however long it takes, and the version's tables); nothing
// is created. A database that
// fails its check keeps its file and its log byte for byte as they are, for a restore to keep
// aside as found. For a quiet moment: the last connection to the file must be closed. Failure:
// the check's or SQLite's message; the log then stays, whole.
Result<void> fold_log(const std::filesystem::path& path);

// The database's user_version as a signed 32-bit integer.
Result<std::int32_t> read_schema_version(Connection& connection);

// What holds a schema newer than this program's, for the words that refuse it.
enum class NewerSchemaIn { copy, live_database };

// The refusal of a schema version `version` newer than kSchemaVersion: "копия сделана более новой
// версией Веллумарка (схема v{n}, эта программа знает до v{m})" for a copy to restore, "база
// создана более новой версией Веллумарка (схема v{n}, эта программа знает до v{m}) — обновите
// программу; база оставлена как есть" for the live database.
std::string newer_schema_text(std::int32_t version, NewerSchemaIn where);

// The live database's user_version, when this program knows it (kSchemaVersion at most). A newer
// database is another release's: the program neither migrates, writes nor folds it, and refuses
// with newer_schema_text(). Failure: that, or SQLite's message.
Result<std::int32_t> read_known_schema_version(Connection& connection);

}  // namespace vellumark
