#include "storage/connection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "base/failure_checks.h"
#include "base/temp_dir.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// What the broker reads for SQLite's result codes: the cause and what to do, in Russian, by the
// code's class; a code behind which the system names a cause reads as that cause.
TEST(SqliteCauseText, TellsTheBrokerTheCauseByTheCodesClass) {
  const struct {
    int code;
    int system_error;
    std::string text;
  } cases[] = {
      {SQLITE_BUSY, 0,
       "база данных занята другой операцией — подождите несколько секунд и повторите"},
      {SQLITE_LOCKED_SHAREDCACHE, 0,
       "база данных занята другой операцией — подождите несколько секунд и повторите"},
      {SQLITE_CORRUPT, 0,
       "файл базы данных повреждён — восстановите базу из резервной копии в Настройках"},
      {SQLITE_NOTADB, 0, "файл не является базой данных или повреждён"},
      {SQLITE_FULL, 0, os_cause_text(ENOSPC)},
      {SQLITE_READONLY, EROFS, os_cause_text(EROFS)},
      {SQLITE_CANTOPEN, EACCES, os_cause_text(EACCES)},
      {SQLITE_IOERR_WRITE, ENOSPC, os_cause_text(ENOSPC)},
      {SQLITE_IOERR_READ, 0,
       "диск не смог прочитать или записать базу данных — проверьте диск и повторите"},
      {SQLITE_CANTOPEN, 0,
       "файл базы данных не открывается для записи — проверьте, что папка данных программы на "
       "месте и доступна"},
      {SQLITE_CONSTRAINT_PRIMARYKEY, 0, "запись с таким идентификатором уже есть в базе данных"},
      {SQLITE_CONSTRAINT_UNIQUE, 0, "запись с таким идентификатором уже есть в базе данных"},
      {SQLITE_CONSTRAINT_FOREIGNKEY, 0,
       "клиента, к которому относится запись, нет в базе данных — обновите страницу и повторите"},
      {SQLITE_CONSTRAINT_NOTNULL, 0, "запись не прошла проверку базы данных"},
      {SQLITE_ERROR, 0,
       "база данных не выполнила запрос — повторите; если не пройдёт, напишите в «Поддержку»"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(sqlite3_errstr(c.code));
    EXPECT_EQ(sqlite_cause_text(c.code, c.system_error), c.text);
    EXPECT_EQ(english_words(c.text), std::vector<std::string>{});
  }
}

// A file that holds no database: the broker reads what it is; the log keeps the statement's step
// and SQLite's own words.
TEST(SqliteFailure, KeepsTheStepAndSqlitesOwnWordsForTheLog) {
  TempDir dir;
  const fs::path file = dir.path() / "not.db";
  std::ofstream(file) << "this file holds no database at all, only some words of text";
  Result<Connection> connection = Connection::open(file);
  ASSERT_TRUE(connection) << connection.error();
  Result<std::int64_t> read = connection->query_int("SELECT count(*)\n  FROM clients");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text, "файл не является базой данных или повреждён");
  EXPECT_EQ(read.error().trail,
            "prepare «SELECT count(*) FROM clients»: file is not a database (sqlite code 26)");
}

// A connection that checks a file from outside bounds what a statement can cost: a value or a
// statement's text past the length cap is refused before it is made, and a statement that would
// run for ever is stopped at the deadline; a connection without the bounds runs the same
// statements.
TEST(CheckingConnection, RefusesLongValuesAndStopsStatementsAtTheDeadline) {
  using std::chrono::milliseconds;
  const struct {
    const char* sql;
    milliseconds deadline;
    int code;  // what the bounded connection fails with
  } cases[] = {
      {"SELECT length(hex(zeroblob(600000)))", std::chrono::hours(1), SQLITE_TOOBIG},
      {"SELECT length(group_concat(x)) FROM (WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT "
       "x + 1 FROM n WHERE x < 400000) SELECT x FROM n)",
       std::chrono::hours(1), SQLITE_TOOBIG},
      {"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n",
       milliseconds(200), SQLITE_INTERRUPT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    auto bounded = Connection::open(":memory:");
    ASSERT_TRUE(bounded) << bounded.error();
    bounded->limit_lengths(1 << 20);
    bounded->stop_statements_after(c.deadline);
    auto read = bounded->query_int(c.sql);
    ASSERT_FALSE(read);
    EXPECT_EQ(sqlite3_errcode(bounded->handle()) & 0xFF, c.code) << read.error();
    if (c.code != SQLITE_INTERRUPT) {
      auto free = Connection::open(":memory:");
      EXPECT_TRUE(free->query_int(c.sql));
    }
  }
  // The deadline moves with the connection.
  auto opened = Connection::open(":memory:");
  opened->stop_statements_after(std::chrono::milliseconds(200));
  Connection moved = std::move(*opened);
  EXPECT_FALSE(
      moved.query_int("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT "
                      "count(*) FROM n"));
}

TEST(NoRowsFailure, TellsTheBrokerInRussianAndKeepsSqlitesWordsForTheLog) {
  EXPECT_TRUE(tells(no_rows_failure(),
                    "такой записи нет в базе данных — обновите страницу и повторите",
                    "Query returned no rows"));
}

}  // namespace
}  // namespace vellumark
