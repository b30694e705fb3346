#include "storage/database_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "base/log_names.h"
#include "storage/database.h"
#include "storage/own_schema.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// What a connection that checks a file may make or read at once: the checks read the program's
// rows without taking their values whole, so any length is a foreign schema's doing.
constexpr int kCheckedLengthLimit = 1 << 20;

bool was_interrupted(const Connection& connection) {
  return (sqlite3_errcode(connection.handle()) & 0xFF) == SQLITE_INTERRUPT;
}

// kDatabaseBusyMessage in place of `failure`'s text when the connection failed as busy.
Failure busy_or(const Connection& connection, Failure failure) {
  if (!is_busy(connection)) return failure;
  return std::move(failure).retold(std::string(kDatabaseBusyMessage));
}

// Runs integrity_check: success on "ok", else "база повреждена: проверка целостности нашла
// ошибки в файле — {advice}", or check_not_run() when the check cannot run.
Result<void> check_integrity_advising(Connection& connection, std::string_view advice) {
  auto stmt = connection.prepare("PRAGMA integrity_check");
  if (!stmt) return fail(check_not_run(connection, stmt.error()));
  if (auto row = stmt->step_to_row(); !row) return fail(check_not_run(connection, row.error()));
  auto first = stmt->column_text(0);
  if (!first) return fail(check_not_run(connection, first.error()));
  if (*first == "ok") return {};
  const char* file = sqlite3_db_filename(connection.handle(), "main");
  return fail(Failure(
      fmt::format("база повреждена: проверка целостности нашла ошибки в файле — {}", advice),
      fmt::format("check {}: integrity_check: {}",
                  file != nullptr ? private_name(file) : "the database", *first)));
}

// Opens the live database for its checks (open_for_check(), with no deadline: the broker's own
// database is never refused for being slow to check), leaving its log as it is when the
// connection closes: a database that fails its check stays as it was found, for a restore to
// keep aside.
Result<Connection> open_live_for_check(const fs::path& database) {
  auto connection = open_for_check(database, std::nullopt);
  if (!connection) return connection;
  if (auto kept = connection->keep_log_on_close(); !kept) return fail(kept.error());
  return connection;
}

}  // namespace

std::chrono::milliseconds chosen_file_check_time(std::uint64_t bytes) {
  const auto scaled =
      std::chrono::milliseconds(bytes / kCheckedBytesPerSecond * 1000 +
                                bytes % kCheckedBytesPerSecond * 1000 / kCheckedBytesPerSecond);
  return std::max(kLeastCheckTime, scaled);
}

Result<Connection> open_for_check(const fs::path& path, CheckTime time) {
  auto connection = Connection::open(path);
  if (!connection) return connection;
  connection->set_busy_timeout_ms(kBusyTimeoutMs);
  connection->limit_lengths(kCheckedLengthLimit);
  if (time) connection->stop_statements_after(*time);
  if (auto distrusted = distrust_schema(*connection); !distrusted) {
    return fail(distrusted.error());
  }
  return connection;
}

Failure check_not_run(const Connection& connection, Failure failure) {
  const auto time = connection.statement_time_limit();
  if (time && was_interrupted(connection)) {
    failure = std::move(failure).retold(fmt::format(
        "проверка не закончилась за {} с", std::chrono::ceil<std::chrono::seconds>(*time).count()));
  }
  return std::move(failure).prefixed(kCheckNotRun);
}

bool is_busy(const Connection& connection) {
  int code = sqlite3_errcode(connection.handle()) & 0xFF;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

Result<void> fold_log_now(Connection& connection) {
  auto stmt = connection.prepare("PRAGMA wal_checkpoint(TRUNCATE)");
  if (!stmt) return fail(busy_or(connection, stmt.error()));
  auto row = stmt->step();
  // A checkpoint that cannot even start because a writer holds the lock is as busy as one that
  // cannot finish.
  if (!row) return fail(busy_or(connection, row.error()));
  if (!*row) return fail(no_rows_failure());
  if (stmt->column_int(0) != 0) {
    return fail(Failure(std::string(kDatabaseBusyMessage),
                        "fold the log: another connection still reads it"));
  }
  return {};
}

Result<void> check_integrity(Connection& connection) {
  return check_integrity_advising(connection, "восстановите базу из другой резервной копии");
}

Result<void> check_database_file(const fs::path& path, CheckTime time) {
  auto connection = open_for_check(path, time);
  if (!connection) return fail(connection.error().prefixed(kDoesNotOpen));
  return check_integrity(*connection);
}

Result<void> check_before_steps(const fs::path& database) {
  auto connection = open_live_for_check(database);
  if (!connection) return fail(connection.error().prefixed(kDoesNotOpen));
  return check_integrity_advising(
      *connection,
      "Веллумарк не стал обновлять базу до своей версии и оставил файл как был. Восстановите базу "
      "из резервной копии: повреждённый файл сохранится рядом");
}

Result<void> checkpoint_database(const fs::path& database) {
  return within_step("fold the log into " + private_name(database), [&]() -> Result<void> {
    auto connection = open_live_for_check(database);
    if (!connection) return fail(connection.error());
    // Another release's database is left as it is, log and all.
    if (auto known = read_known_schema_version(*connection); !known) return fail(known.error());
    // Checked before the fold: a damaged database stays as it was found, and so does one whose
    // tables are not those its version names.
    if (auto sound = check_integrity(*connection); !sound) return sound;
    if (auto labelled = check_schema_label(*connection); !labelled) return labelled;
    if (auto folded = fold_log_now(*connection); !folded) return folded;
    // The log is empty: closing removes it and the index.
    return connection->keep_log_on_close(false);
  });
}

}  // namespace vellumark
