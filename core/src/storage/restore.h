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
// command worker runs them one at a time). While another connection, in this process or another,
// has the live database open (reading, writing, or idle after a read), the restore refuses with
// kRestoreBusyMessage and changes nothing: that connection would go on with the replaced file.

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

// The reply of a restore while another connection has the live database open.
inline constexpr std::string_view kRestoreBusyMessage =
    "база занята другим процессом — восстановление не выполнено, база не изменена; повторите, "
    "когда он её закроет";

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
//     the file the link leads to, and nothing beside the link is taken. A "-wal" or "-journal"
//     there that is itself a link keeps SQLite from opening the file, and the restore refuses it
//     likewise ("журнал копии «{name}» — ссылка на другой файл, ..."). The source (with its
//     "-wal" log and its hot "-journal", when SQLite finds them) is measured before anything is
//     written: nothing of a file that does not begin as a database is copied, and of one padded
//     past its pages, a log past its last whole transaction, or a journal past the last record
//     SQLite plays back, only what SQLite reads is; holes stay holes. What the restore writes on
//     disk, counted as it writes it (a log's pages twice: in the log's copy, then folded into the
//     file's copy; a journal's played pages again as they are written back), with the live
//     database kept beside what stays of it, must fit in the room left ("на диске не хватает
//     места для восстановления: нужно {}, свободно {} — освободите место и повторите").
//   - The copy ("vellumark.restore-tmp" beside the database) gets a hot journal's transaction
//     rolled back and its log folded in, as SQLite does for the chosen file, and must hold the
//     program's own schema (check_own_schema(): its size read from the file, then each entry,
//     with nothing of the schema trusted or evaluated) before the integrity check runs on it,
//     with short lengths and a deadline that grows with the copy's size
//     (chosen_file_check_time()), and all of it before anything else changes. Failures:
//     "резервная копия базы не найдена", "не открывается: {}", the checks' messages, "журнал копии
//     «{name}-wal» не читается: {}" (or "-journal").
//   - The proven copy loses its unfinished imports (its document rows still "pending"), which
//     would otherwise have the next start remove files of the live document store: no copy
//     decides what becomes of the broker's scans.
//   - The live database is then held against every other connection (DatabaseHold: another
//     connection that has it open gives kRestoreBusyMessage, and nothing is changed) until the
//     copy has its name, kept, never replacing another file, and checked without writing to it:
//       - sound: its log is folded into its main file, and it is kept as the first free name of
//         "vellumark-pre-restore-{ts}.db", "vellumark-pre-restore-{ts}-2.db", ...;
//       - damaged (fails its check or is no database): it is kept aside byte for byte as the
//         first free name of "vellumark-damaged-{ts}.db", "vellumark-damaged-{ts}-2.db", ...,
//         with its "-wal" and "-shm" as found beside it under that name.
//   - The live "-wal" and "-shm" files are removed (one that cannot be, such as a folder at that
//     name, ends the restore with "база не заменена: ..."), the copy is renamed over the database
//     and the result is checked once more by `check_restored` (by default check_database_file()
//     within the copy's time). That check's failure comes after
//     the replacement: its text begins with kReplacedButUncheckedLead and names what became of
//     the replaced database (kept_database_text()).
// Gives the live database as it was kept, nullopt when there was none.
Result<std::optional<KeptDatabase>> restore_from_file(const std::filesystem::path& source,
                                                      const std::filesystem::path& database,
                                                      const Clock& clock,
                                                      const DatabaseCheck& check_restored = {});

}  // namespace vellumark
