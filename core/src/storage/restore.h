#pragma once
// Putting a copy of the database back, for the restore command: the live database is replaced by
// the copy the broker chose, which is only ever read, and the database it replaces is kept beside
// it (a safety copy, or a damaged one aside as found). The broker gets exactly what SQLite reads
// of the chosen file, or a refusal and no change; only the check after the replacement fails
// late, and says so (kReplacedButUncheckedLead). Failures are values in the broker's words, the
// checks' among them (database_checks.h).
//
// THREAD SAFETY: no state of its own; the files are what is shared. A restore must not run
// beside a backup, another restore or the clean-up of stale temporaries of the same database (the
// command worker runs them one at a time). Other connections may have the live database open: the
// restore then refuses with kDatabaseBusyMessage and changes nothing.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/result.h"
#include "storage/database_checks.h"

namespace vellumark {

// How the answer of a restore begins when the copy has already taken the database's name and the
// check after that failed: the page then shows the database as it is now. The page knows this
// beginning too, as replacedButUncheckedLead in app/src/pages/settings/restore.ts; the
// `shared_facts` test (core/tools/check_shared_facts.cmake) holds the two to each other.
inline constexpr std::string_view kReplacedButUncheckedLead =
    "база заменена выбранной копией, но проверка после замены не прошла: ";

// A check of a database file, as check_database_file() is.
using DatabaseCheck = std::function<Result<void>(const std::filesystem::path&)>;

// The live database as a restore kept it before replacing it.
struct KeptDatabase {
  std::filesystem::path path;  // the copy's name beside it
  bool damaged = false;        // kept aside as found, not as a safety copy
};

// What became of the database a restore replaced, in the broker's words: "Прежняя база сохранена
// рядом: «{name}».", "Прежняя, повреждённая база сохранена рядом как была: «{name}»." or, when
// there was none, "Прежней базы не было.".
std::string kept_database_text(const std::optional<KeptDatabase>& kept);

// Replaces the live database by the copy at `source`, which is only ever read: it and the files
// beside it may lie where the user cannot write, and are left byte for byte as they were. The
// broker gets exactly what SQLite reads from the chosen file, or a refusal and no change.
//   - A link is resolved first: the files SQLite reads beside the chosen file are those beside
//     the file the link leads to, and nothing beside the link is taken. The source (with its
//     "-wal" log and its hot "-journal", when SQLite finds them) is measured before anything is
//     written: nothing of a file that does not begin as a database is copied, and of one padded
//     past its pages, or a log past its last whole transaction, only what SQLite reads is; holes
//     stay holes. What the copies take on disk, with the copy of the live database kept beside
//     it, must fit in the room left ("на диске не хватает места для восстановления: нужно {},
//     свободно {} — освободите место и повторите").
//   - The copy ("vellumark.restore-tmp" beside the database) gets a hot journal's transaction
//     rolled back and its log folded in, as SQLite does for the chosen file, and must hold the
//     program's own schema (check_own_schema(): its size read from the file, then each entry,
//     with nothing of the schema trusted or evaluated) before the integrity check runs on it,
//     with short lengths and the deadline kCheckTime, and all of it before anything else
//     changes. Failures: "резервная копия базы не найдена", "не открывается: {}", the checks'
//     messages, "журнал копии «{name}-wal» не читается: {}" (or "-journal").
//   - The live database is then kept, never replacing another file: its log and index are copied
//     as found, and it is checked without writing to it.
//       - sound: its log is folded into its main file (a log in use by another connection gives
//         kDatabaseBusyMessage and changes nothing), and it is kept as the first free name of
//         "vellumark-pre-restore-{ts}.db", "vellumark-pre-restore-{ts}-2.db", ...;
//       - damaged (fails its check or is no database): it is kept aside byte for byte as the
//         first free name of "vellumark-damaged-{ts}.db", "vellumark-damaged-{ts}-2.db", ...,
//         with its "-wal" and "-shm" as found beside it under that name; should another
//         connection still use it, the copies are taken back and kDatabaseBusyMessage is the
//         answer.
//   - The live "-wal" and "-shm" files are removed (one that cannot be, such as a folder at that
//     name, ends the restore with "база не заменена: ..."), the copy is renamed over the database
//     and the result is checked once more by `check_restored`. That check's failure comes after
//     the replacement: its text begins with kReplacedButUncheckedLead and names what became of
//     the replaced database (kept_database_text()).
// Gives the live database as it was kept, nullopt when there was none.
Result<std::optional<KeptDatabase>> restore_from_file(
    const std::filesystem::path& source, const std::filesystem::path& database, const Clock& clock,
    const DatabaseCheck& check_restored = check_database_file);

}  // namespace vellumark
