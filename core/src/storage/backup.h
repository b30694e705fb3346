#pragma once
// Copies of the database file and putting a copy back. Every copy is taken right after the
// write-ahead log has been folded into the main file, written under a temporary name, proven a
// sound database, and only then given its final name.

#include <filesystem>

#include "base/clock.h"
#include "base/result.h"
#include "storage/connection.h"

namespace vellumark {

// The reply when another connection keeps the log busy.
inline constexpr std::string_view kDatabaseBusyMessage =
    "база занята другим процессом — копия не создана, повторите попытку";

// Runs integrity_check: success on "ok", else "база повреждена: {first row}", or "проверка базы
// не выполнена: {engine text}" when the check cannot run.
Result<void> check_integrity(Connection& connection);

// Opens `path` (no schema steps) and checks its integrity; "не открывается: {}" when it cannot
// be opened.
Result<void> check_database_file(const std::filesystem::path& path);

// What a copy to restore must be: it opens, passes check_integrity() and holds the program's own
// schema (check_own_schema()), read with nothing of its schema trusted. Failures: "не
// открывается: {}", the integrity check's and the schema check's messages.
Result<void> check_backup_file(const std::filesystem::path& path);

// Folds the live database's log into its main file (wal_checkpoint(TRUNCATE)) and checks its
// integrity. A log that stays busy gives kDatabaseBusyMessage.
Result<void> checkpoint_database(const std::filesystem::path& database);

// The automatic backup: `folder/vellumark-{ts}.db` (folder made 0700 when missing). Gives the
// new file's path. No ".part" file is left behind after a failure.
Result<std::filesystem::path> backup_to_folder(const std::filesystem::path& database,
                                               const std::filesystem::path& folder,
                                               const Clock& clock);

// A backup into the file the user chose. The file name must pass the file-name rule; the copy
// is made as "{name}.part" beside the target (never through a link, mode 0600) and renamed
// over the target. Gives the target path. No ".part" file is left behind after a failure.
Result<std::filesystem::path> backup_to_file(const std::filesystem::path& database,
                                             const std::filesystem::path& target);

// Replaces the live database by the copy at `source`. The source must pass check_backup_file()
// before anything changes. The live database is then checked without writing to it:
//   - sound: its log is folded into its main file (a log in use by another connection gives
//     kDatabaseBusyMessage and changes nothing), and it is kept as
//     "vellumark-pre-restore-{ts}.db";
//   - damaged (fails its check or is no database): it is kept aside byte for byte as
//     "vellumark-damaged-{ts}.db" with its "-wal" and "-shm" beside it under that name; should
//     another connection still use it, the copies are taken back and kDatabaseBusyMessage is
//     the answer.
// The source is copied beside the database ("vellumark.restore-tmp") and that copy checked
// again, the live "-wal" and "-shm" files are removed, the copy is renamed over the database and
// the result is checked once more.
Result<void> restore_from_file(const std::filesystem::path& source,
                               const std::filesystem::path& database, const Clock& clock);

// Removes what a backup or restore killed midway left beside the live database `database`:
// the temporary restored copy ("vellumark.restore-tmp"), temporary safety copies
// ("vellumark-pre-restore-{ts}.db.part"), temporary copies of a damaged database
// ("vellumark-damaged-{ts}.db.part", ".db-wal.part", ".db-shm.part") and, in the "backups" folder,
// temporary automatic backups ("vellumark-{ts}.db.part"), each with the "-wal", "-shm" and
// "-journal" files that SQLite made beside it for its check. Only entries of exactly these names
// go, folders excepted; a link at such a name is removed, never followed, and a "backups" that is a
// link is not entered. Never fails: what cannot be removed stays. Call it only while no backup or
// restore runs, as opening storage on the command worker does.
void remove_stale_temporaries(const std::filesystem::path& database);

}  // namespace vellumark
