#pragma once
// The checks of a database file that the backups, the restore and the end of a session share:
// the integrity check, run on a connection that trusts nothing of the file's own schema, with
// short lengths (and, for a file chosen for a restore, a deadline), and the fold of the
// write-ahead log into the main file that only a file found sound gets. A file that fails its check
// keeps its log as it was found, for a restore to keep aside. Failures are values in the broker's
// words: "база повреждена: ...", "проверка базы не выполнена: ...", "не открывается: ..." or
// kDatabaseBusyMessage.
//
// THREAD SAFETY: no state; each call opens a connection of its own or uses the caller's, which
// belongs to the caller's thread. Other connections, in this process or another, may have the
// file open meanwhile: a fold they keep from finishing fails with kDatabaseBusyMessage.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "storage/connection.h"

namespace vellumark {

// The reply when another connection keeps the log busy.
inline constexpr std::string_view kDatabaseBusyMessage =
    "база занята другим процессом — копия не создана, повторите попытку";

// How long the checks of a file chosen for a restore may run before they are stopped
// ("проверка базы не выполнена: проверка не закончилась за {} с"), so that a file built to be
// slow to check cannot hold the program: at least kLeastCheckTime, and more for a larger file, at
// kCheckedBytesPerSecond, so that the broker's own large backup restores on a slow machine and
// disk (a base of 1.67 GB, checked in 4 to 6 s on a desktop, gets almost 7 minutes). The broker's
// own database is never checked against a clock: whatever its size and the disk it lies on, a
// slow check never keeps it from opening, from its backup or from its fold.
inline constexpr std::chrono::milliseconds kLeastCheckTime{20'000};
inline constexpr std::uint64_t kCheckedBytesPerSecond = std::uint64_t{4} << 20;

// The time the checks of a chosen file with `bytes` of data may take.
std::chrono::milliseconds chosen_file_check_time(std::uint64_t bytes);

// How long a check may run: a time for a file chosen for a restore, none (std::nullopt) for the
// broker's own database.
using CheckTime = std::optional<std::chrono::milliseconds>;

// The prefixes of a check that could not run and of a file that does not open as a database.
inline constexpr std::string_view kCheckNotRun = "проверка базы не выполнена: ";
inline constexpr std::string_view kDoesNotOpen = "не открывается: ";

// Runs integrity_check: success on "ok", else "база повреждена: ..." (the check's first row in
// the trail), or "проверка базы не выполнена: {cause}" when the check cannot run.
Result<void> check_integrity(Connection& connection);

// Opens `path` (no schema steps) and checks its integrity within `time` (none: the broker's own
// database or a copy of it); "не открывается: {}" when it cannot be opened.
Result<void> check_database_file(const std::filesystem::path& path, CheckTime time = std::nullopt);

// Checks the live database before a schema step changes it: its integrity, as the end of a
// session checks it (through its log, however long it takes), on a connection of its own that
// leaves the log as it was found. A damaged database is told with what the broker can do: "база
// повреждена: проверка целостности нашла ошибки в файле — Веллумарк не стал обновлять базу до
// своей версии и оставил файл как был. Восстановите базу из резервной копии: повреждённый файл
// сохранится рядом"; otherwise "проверка базы не выполнена: ..." or "не открывается: ...".
Result<void> check_before_steps(const std::filesystem::path& database);

// Checks the live database's integrity and then folds its log into its main file
// (wal_checkpoint(TRUNCATE)). A database that fails its check keeps its log as it was, and so
// do one of a newer release (read_known_schema_version(), whose words it gives) and one whose
// tables are not those its version names (check_schema_label()); a log that stays busy gives
// kDatabaseBusyMessage. No deadline: this is the broker's own database.
Result<void> checkpoint_database(const std::filesystem::path& database);

// Opens a file for the checks: no schema steps, no journal or key settings, nothing of the file's
// own schema trusted (a copy to restore may come from anywhere), short lengths, and, with a
// `time`, a deadline for everything the connection runs. Failure: SQLite's text.
Result<Connection> open_for_check(const std::filesystem::path& path, CheckTime time);

// A check's failure on `connection` prefixed as one that could not run (kCheckNotRun); one
// stopped by the connection's deadline says so, with the time it had.
Failure check_not_run(const Connection& connection, Failure failure);

// True when the connection's last failure was another connection's lock (busy or locked).
bool is_busy(const Connection& connection);

// Folds the write-ahead log into the main file and empties it (wal_checkpoint(TRUNCATE)).
// Fails with kDatabaseBusyMessage while another connection keeps the log in use, else with the
// engine's text.
Result<void> fold_log_now(Connection& connection);

}  // namespace vellumark
