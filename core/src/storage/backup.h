#pragma once
// Copies of the database file and putting a copy back. Every copy is taken right after the
// write-ahead log has been folded into the main file, written under a temporary name, proven a
// sound database, and only then given its final name.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/result.h"
#include "storage/connection.h"

namespace vellumark {

// The reply when another connection keeps the log busy.
inline constexpr std::string_view kDatabaseBusyMessage =
    "база занята другим процессом — копия не создана, повторите попытку";

// How long the checks of one file may run before they are stopped ("проверка базы не
// выполнена: проверка не закончилась за {} с"): the program's own database is checked many times
// faster, and a file built to be slow to check never holds the program longer.
inline constexpr std::chrono::milliseconds kCheckTime{20'000};

// How the answer of a restore begins when the copy has already taken the database's name and the
// check after that failed: the page then shows the database as it is now. The page knows this
// beginning too, as replacedButUncheckedLead in app/src/pages/settings/restore.ts; the
// `shared_facts` test (core/tools/check_shared_facts.cmake) holds the two to each other.
inline constexpr std::string_view kReplacedButUncheckedLead =
    "база заменена выбранной копией, но проверка после замены не прошла: ";

// Runs integrity_check: success on "ok", else "база повреждена: ..." (the check's first row in
// the trail), or "проверка базы не выполнена: {cause}" when the check cannot run.
Result<void> check_integrity(Connection& connection);

// Opens `path` (no schema steps) and checks its integrity; "не открывается: {}" when it cannot
// be opened.
Result<void> check_database_file(const std::filesystem::path& path);

// Checks the live database's integrity and then folds its log into its main file
// (wal_checkpoint(TRUNCATE)). A database that fails its check keeps its log as it was; a log that
// stays busy gives kDatabaseBusyMessage.
Result<void> checkpoint_database(const std::filesystem::path& database);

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

// Removes what a backup or restore killed midway left beside the live database `database`: the
// temporary restored copy ("vellumark.restore-tmp", with the chosen file's log copied beside it),
// temporary safety copies ("vellumark-pre-restore-{ts}.db.part"), temporary copies of the live
// database and of its log and index as found ("vellumark-damaged-{ts}.db.part", ".db-wal.part",
// ".db-shm.part") and, in backups_folder(), temporary automatic backups
// ("vellumark-{ts}.db.part"), each with the "-wal", "-shm" and "-journal" files that SQLite made
// beside it for its check. Only entries of exactly these names go, folders excepted; a link at
// such a name is removed, never followed, and a backups folder that is a link is not entered. Never
// fails: what cannot be removed stays. Call it only while no backup or restore runs, as opening
// storage on the command worker does.
void remove_stale_temporaries(const std::filesystem::path& database);

}  // namespace vellumark
