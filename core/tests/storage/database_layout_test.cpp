// What SQLite reads of a database file and its log, measured without SQLite, held against SQLite
// itself: for every change to a log, a copy cut to the measured extent shows SQLite exactly the
// rows the whole files show it.

#include "storage/database_layout.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/failure_checks.h"
#include "base/temp_dir.h"
#include "storage/database.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

constexpr std::size_t kLogHeader = 32;
constexpr std::size_t kFrame = 24 + 4096;

// A database in write-ahead-log form as a crash leaves it: one row in its main file, three
// transactions of a row of about three pages each in its log.
struct LoggedDatabase {
  TempDir dir;
  fs::path database = dir.path() / "made.db";
  fs::path log = dir.path() / "made.db-wal";
  LoggedDatabase() {
    auto db = Connection::open(database);
    EXPECT_TRUE(
        db->exec("PRAGMA journal_mode = 'WAL'; CREATE TABLE t (n INTEGER, b BLOB);"
                 "INSERT INTO t VALUES (0, randomblob(10));"
                 "PRAGMA wal_checkpoint(TRUNCATE);"));
    EXPECT_TRUE(db->keep_log_on_close());
    for (int n = 1; n <= 3; ++n) {
      EXPECT_TRUE(db->exec(fmt::format("INSERT INTO t VALUES ({}, randomblob(10000))", n)));
    }
  }
};

// Where each frame that ends a transaction begins in `log`: its header's second word, the
// database's size after the transaction, is not zero.
std::vector<std::size_t> commit_frames(const std::string& log) {
  std::vector<std::size_t> at;
  for (std::size_t frame = kLogHeader; frame + kFrame <= log.size(); frame += kFrame) {
    if (log.substr(frame + 4, 4) != std::string(4, '\0')) at.push_back(frame);
  }
  return at;
}

// The rows SQLite shows of `database` with `log` beside it, read from copies in a folder of
// their own (SQLite would change the files it reads).
std::string rows_seen(const std::string& database, const std::string& log) {
  TempDir dir;
  write_file(dir.path() / "seen.db", database);
  if (!log.empty()) write_file(dir.path() / "seen.db-wal", log);
  auto db = Connection::open(dir.path() / "seen.db");
  auto stmt = db->prepare("SELECT group_concat(n) FROM (SELECT n FROM t ORDER BY n)");
  if (!stmt || !*stmt->step()) return "<unreadable>";
  return stmt->column_optional_text(0)->value_or("");
}

TEST(DatabaseLayout, ALogIsMeasuredToItsLastTransactionThatChecksOut) {
  const struct {
    std::string name;
    std::function<void(std::string&)> change;  // what becomes of the log's bytes
    std::string rows;                          // what SQLite shows then
  } cases[] = {
      {"as written", [](std::string&) {}, "0,1,2,3"},
      {"garbage after its frames",
       [](std::string& log) { log += std::string(3 * kFrame + 100, '\x5A'); }, "0,1,2,3"},
      {"zeros after its frames", [](std::string& log) { log += std::string(5 * kFrame, '\0'); },
       "0,1,2,3"},
      {"its last transaction without its last frame",
       [](std::string& log) { log.resize(commit_frames(log)[2]); }, "0,1,2"},
      {"its last frame cut short", [](std::string& log) { log.resize(log.size() - 10); }, "0,1,2"},
      {"a page of the second transaction changed",
       [](std::string& log) { log[commit_frames(log)[0] + kFrame + 24 + 700] ^= 0x01; }, "0,1"},
      {"a frame of the second transaction with other salts",
       [](std::string& log) { log[commit_frames(log)[0] + kFrame + 9] ^= 0x01; }, "0,1"},
      {"a header that does not check out", [](std::string& log) { log[13] ^= 0x01; }, "0"},
      {"shorter than its header", [](std::string& log) { log.resize(20); }, "0"},
  };
  LoggedDatabase made;
  const std::string database = read_file(made.database);
  const std::string written = read_file(made.log);
  ASSERT_EQ(rows_seen(database, written), "0,1,2,3");
  ASSERT_EQ(commit_frames(written).size(), 3u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log = written;
    c.change(log);
    write_file(made.log, log);
    ASSERT_EQ(rows_seen(database, log), c.rows) << "the case does not do what it says";

    auto header = read_database_header(made.database);
    ASSERT_TRUE(header) << header.error();
    auto extent = measure_log(made.log, header->page_bytes);
    ASSERT_TRUE(extent) << extent.error();
    EXPECT_LE(extent->bytes, log.size());
    const std::string cut_database = database.substr(0, database_bytes_read(*header, *extent));
    EXPECT_EQ(rows_seen(cut_database, log.substr(0, extent->bytes)), c.rows);
  }
}

TEST(DatabaseLayout, AFileIsMeasuredToThePagesItsHeaderCounts) {
  LoggedDatabase made;
  ASSERT_TRUE(fold_log(made.database));
  const std::uint64_t pages_bytes = fs::file_size(made.database);
  fs::resize_file(made.database, pages_bytes + (64u << 20));  // 64 MB of zeros, a hole on disk

  auto header = read_database_header(made.database);
  ASSERT_TRUE(header) << header.error();
  EXPECT_EQ(header->page_bytes, 4096u);
  EXPECT_EQ(header->header_pages * std::uint64_t{4096}, pages_bytes);
  EXPECT_EQ(database_bytes_read(*header, {}), pages_bytes);

  // A log of pages of another size belongs to another file.
  write_file(made.log, read_file(LoggedDatabase().log));
  EXPECT_TRUE(measure_log(made.log, 4096));
  auto other = measure_log(made.log, 1024);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().text, "журнал записан не для этого файла базы");
}

TEST(DatabaseLayout, WhatIsNoDatabaseIsToldByItsFirstBytes) {
  TempDir dir;
  const fs::path file = dir.path() / "x.db";
  const struct {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"words", std::string(4096, 'x')},
      {"shorter than a header", std::string("SQLite format 3\0", 16)},
      {"a page size that is none", std::string("SQLite format 3\0", 16) +
                                       std::string("\x03\x00\x01\x01\x00\x40\x20\x20", 8) +
                                       std::string(76, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(file, c.bytes);
    auto header = read_database_header(file);
    ASSERT_FALSE(header);
    EXPECT_EQ(header.error().text, "файл не является базой данных или повреждён");
  }
  write_file(file, "");
  auto empty = read_database_header(file);
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(empty->file_bytes, 0u);
}

// The program's own schema at every version fits well within what the restore lets SQLite read,
// and a schema table of many entries is measured only as far as its limit.
TEST(DatabaseLayout, SchemaTableIsMeasuredFromTheFileUpToItsLimit) {
  TempDir dir;
  const SchemaTableSize generous{.entries = 1'000'000, .bytes = 1'000'000'000, .pages = 1'000'000};
  for (int version = 1; version <= kSchemaVersion; ++version) {
    const fs::path file = dir.path() / fmt::format("v{}.db", version);
    test_support::build_database_at_version(file, version);
    ASSERT_TRUE(fold_log(file));
    auto size = measure_schema_table(file, generous);
    ASSERT_TRUE(size) << size.error();
    auto db = Connection::open(file);
    EXPECT_EQ(size->entries, *db->query_int("SELECT count(*) FROM sqlite_schema"));
    EXPECT_LT(size->bytes, 4096u);
    EXPECT_EQ(size->pages, 1u);
  }

  const fs::path many = dir.path() / "many.db";
  {
    auto db = Connection::open(many);
    ASSERT_TRUE(db->exec(
        "CREATE TABLE t0 (a); PRAGMA writable_schema = ON; WITH RECURSIVE n(i) AS (SELECT 1 UNION "
        "ALL SELECT i + 1 FROM n WHERE i < 20000) INSERT INTO sqlite_schema SELECT 'table', "
        "'t' || i, 't' || i, 2, 'CREATE TABLE t' || i || ' (a)' FROM n;"));
  }
  auto all = measure_schema_table(many, generous);
  ASSERT_TRUE(all) << all.error();
  EXPECT_EQ(all->entries, 20001u);
  auto limited = measure_schema_table(many, {.entries = 64, .bytes = 16384, .pages = 64});
  ASSERT_TRUE(limited) << limited.error();
  EXPECT_LE(limited->pages, 65u);
  EXPECT_TRUE(limited->entries > 64 || limited->bytes > 16384 || limited->pages > 64);
}

}  // namespace
}  // namespace vellumark
