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

// Replaces the live database by the copy at `source`: the source is copied beside the database
// ("vellumark.restore-tmp") and that copy is checked before anything else changes; the live
// database is checkpointed and kept as "vellumark-pre-restore-{ts}.db"; then the copy is
// renamed over it, its "-wal" and "-shm" files are removed and the result is checked again.
Result<void> restore_from_file(const std::filesystem::path& source,
                               const std::filesystem::path& database, const Clock& clock);

}  // namespace vellumark
