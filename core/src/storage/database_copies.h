#pragma once
// What the copies of the database file have in common, for the backups (backup.h), the restore
// (restore.h) and the clean-up after a killed run (stale_temporaries.h), which must agree on it:
// the names the copies take, stamped with the clock's seconds and written first under a
// temporary ".part" name, the endings of the files SQLite keeps beside a database, and the copy
// of a database file as far as SQLite reads it. A name changed here changes for all three, so
// the clean-up always finds what a killed backup or restore wrote.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "files/regular_file.h"

namespace vellumark {

// The names of the stamped copies: "{prefix}{time stamp}.db", written first as that name with
// ".part" appended.
inline constexpr std::string_view kAutomaticBackupPrefix = "vellumark-";
inline constexpr std::string_view kSafetyCopyPrefix = "vellumark-pre-restore-";
// A live database that failed its check, kept aside as it was when a restore replaced it.
inline constexpr std::string_view kDamagedPrefix = "vellumark-damaged-";
inline constexpr std::string_view kPartSuffix = ".part";
// The files SQLite keeps beside a database in write-ahead-log mode, by the ending of their names.
inline constexpr std::string_view kLogEnding = "-wal";
inline constexpr std::string_view kIndexEnding = "-shm";
// The rollback journal SQLite makes beside a file it writes outside write-ahead-log mode.
inline constexpr std::string_view kJournalEnding = "-journal";

// "{prefix}{ts}.db".
std::string stamped_name(std::string_view prefix, std::string_view ts);

// `final_name` with kPartSuffix appended: the name a copy is written under.
std::string part_name(std::string_view final_name);

// The temporary restored copy beside the database: its name with the extension "restore-tmp".
std::filesystem::path staged_restore_path(const std::filesystem::path& database);

// Copies the database file `database`, which needs no log, to `copy` as far as SQLite reads it:
// a file padded past the pages its header counts is copied without the padding. The copy is
// made as copy_file_private() makes one (mode 0600, never through a link, removed on failure).
// Failure: read_database_header()'s text, or the operating system's.
Result<void> copy_database_pages(const std::filesystem::path& database,
                                 const std::filesystem::path& copy);

// The same from the open database file `database` (named `name` in a failure), read at its offsets
// and left open: for a database held by SQLite's locks, which end when any descriptor of the file
// is closed.
Result<void> copy_database_pages(const OpenedFile& database, const std::filesystem::path& name,
                                 const std::filesystem::path& copy);

}  // namespace vellumark
