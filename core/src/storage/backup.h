#pragma once
// The backups of the database, for the backup command and the backup dialog: the automatic one
// into the backups folder beside the database, and one into a file the broker chose. Every copy
// is taken right after the write-ahead log has been folded into the main file
// (checkpoint_database() in database_checks.h: a database that fails its check is not copied),
// written under a temporary name, proven a sound database, and only then given its final name.
// Failures: the checks' texts, kDatabaseBusyMessage while another connection keeps the log busy,
// the file-name rule's, or the operating system's; no ".part" file outlives one.
//
// THREAD SAFETY: no state of its own; the files are what is shared. A backup must not run beside
// another backup, a restore or the clean-up of stale temporaries of the same database (the
// command worker runs them one at a time); other connections may have the database open.

#include <filesystem>
#include <string>

#include "base/clock.h"
#include "base/result.h"

namespace vellumark {

// The folder of the automatic backups, "backups" beside `database`.
std::filesystem::path backups_folder(const std::filesystem::path& database);

// The name of a backup taken now: "vellumark-{ts}.db", {ts} the clock's whole Unix seconds (0
// before 1970). The automatic backups take it, and the backup dialog proposes it.
std::string backup_file_name(const Clock& clock);

// The automatic backup: `folder/` + backup_file_name() (folder made 0700 when missing), the
// folder being backups_folder() of the database. Gives the new file's path. No ".part" file is
// left behind after a failure.
Result<std::filesystem::path> backup_to_folder(const std::filesystem::path& database,
                                               const std::filesystem::path& folder,
                                               const Clock& clock);

// A backup into the file the user chose. The file name must pass the file-name rule; the copy
// is made as "{name}.part" beside the target (never through a link, mode 0600) and renamed
// over the target. Gives the target path. No ".part" file is left behind after a failure.
Result<std::filesystem::path> backup_to_file(const std::filesystem::path& database,
                                             const std::filesystem::path& target);

}  // namespace vellumark
