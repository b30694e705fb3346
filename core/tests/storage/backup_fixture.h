#pragma once
// Shared builders for the tests of backups and restores: a data folder holding the program's
// database, with its commands and a folder of the user's beside it (BackupEnv), and the files a
// broker may choose for a restore, made by the program's own steps: backups, damaged copies,
// copies of an older schema with their log, torn copies with their journal. Each notes what a
// test needs to tell that a restore only reads the files it is given.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/failure_checks.h"
#include "base/temp_dir.h"
#include "commands/command_runner.h"
#include "dispatch/file_tokens.h"
#include "storage/database.h"
#include "storage/storage_fixture.h"

namespace vellumark::test_support {

// The sorted client ids of a database file, read without migrating it; "<unreadable>" when the
// file has no client table.
inline std::string clients_in(const std::filesystem::path& file) {
  auto db = Connection::open(file);
  if (!db) return "<unreadable>";
  auto stmt = db->prepare(
      "SELECT coalesce(group_concat(id, ','), '') FROM "
      "(SELECT id FROM clients ORDER BY id)");
  if (!stmt || !*stmt->step()) return "<unreadable>";
  return *stmt->column_text(0);
}

// The files SQLite keeps beside a database, by the endings of their names.
inline constexpr std::string_view kCompanionEndings[] = {"", "-wal", "-shm", "-journal"};

struct BackupEnv;
inline std::string damaged_copy_bytes(BackupEnv& e);

// A data folder of its own, reached through the program's commands, and a folder of the user's.
struct BackupEnv {
  TestApp t;
  CommandRunner runner{t.app};
  // A folder of the user's, away from the data.
  std::filesystem::path outside = t.temp.path() / "outside";

  BackupEnv() { std::filesystem::create_directories(outside); }
  std::string token(TokenKind kind, const std::filesystem::path& path) {
    return issue_token(kind, path, t.clock);
  }
  void add_client(const std::string& id) {
    auto reply = runner.call(
        "upsert_client", {{"input", {{"id", id}, {"stage", "new"}, {"profile", Json::object()}}}});
    ASSERT_TRUE(reply.has_value()) << reply.error();
  }
  Result<Json> backup(Json token) {
    return runner.call("backup_database", {{"targetToken", token}});
  }
  // Restores `source`, noting it and the files beside it (and beside the file a link leads to)
  // for the check that they stay as they were.
  Result<Json> restore(const std::filesystem::path& source) {
    std::error_code none;
    for (const std::filesystem::path& file :
         {source, std::filesystem::weakly_canonical(source, none)}) {
      for (std::string_view ending : kCompanionEndings) {
        std::filesystem::path companion = file.string() + std::string(ending);
        chosen.emplace_back(companion, bytes_at(companion));
      }
    }
    return runner.call("restore_database",
                       {{"input", {{"source_token", token(TokenKind::restore, source)}}}});
  }
  // Every file chosen for a restore and those beside it, with their bytes before the restore.
  std::vector<std::pair<std::filesystem::path, std::optional<std::string>>> chosen;
  // Another connection that holds its read snapshot while the log has frames to fold in.
  void hold_read_snapshot() {
    auto opened = open_and_migrate(t.database());
    ASSERT_TRUE(opened.has_value());
    reader.emplace(std::move(*opened));
    add_client("c");
    ASSERT_TRUE(reader->exec("BEGIN; SELECT count(*) FROM clients;"));
  }
  std::optional<Connection> reader;
  // Replaces the live database by a damaged copy of itself.
  void damage_live_database() { write_file(t.database(), damaged_copy_bytes(*this)); }
  // A fresh backup of this database, changed by `sql` afterwards, as a file of the user's.
  std::filesystem::path changed_backup(const std::string& sql) {
    std::filesystem::path copy = outside / "changed.db";
    std::filesystem::copy_file(backup(nullptr)->get<std::string>(), copy);
    auto db = Connection::open(copy);
    EXPECT_TRUE(db->exec(sql)) << sql;
    return copy;
  }
  // A backup made by another data folder holding only client "z", as a file of the user's.
  std::filesystem::path backup_of_other_folder() {
    BackupEnv other;
    other.add_client("z");
    std::filesystem::copy_file(other.backup(nullptr)->get<std::string>(), outside / "z.db");
    return outside / "z.db";
  }
  // Bytes noted by a case's action for its checks.
  std::map<std::string, std::string> noted;
  // A file of the user's that is no database at all.
  std::filesystem::path not_a_database() {
    write_file(outside / "notes.db", std::string(4096, 'x'));
    return outside / "notes.db";
  }
};

// The bytes of a fresh backup with its first table's page broken: it opens, but fails its
// integrity check.
inline std::string damaged_copy_bytes(BackupEnv& e) {
  return with_first_table_broken(read_file(e.backup(nullptr)->get<std::string>()));
}

// A copy of the program's database at schema `version` as a file of the user's, made with the
// program's own steps and left in write-ahead-log form (build_logged_database_at_version()).
inline std::filesystem::path copy_at_version(BackupEnv& e, int version) {
  const std::filesystem::path copy = e.outside / fmt::format("v{}.db", version);
  build_logged_database_at_version(copy, version);
  return copy;
}

// A fresh backup of this database as a file of the user's, left in write-ahead-log form as a
// program killed before its log was folded leaves it: the file as the backup was, and in its log
// only, `megabytes` cards of a megabyte each ("log1", "log2", ...).
inline std::filesystem::path copy_with_log_of(BackupEnv& e, int megabytes) {
  const std::filesystem::path copy = e.outside / fmt::format("log-{}.db", megabytes);
  std::filesystem::copy_file(e.backup(nullptr)->get<std::string>(), copy);
  {
    auto db = Connection::open(copy);
    EXPECT_TRUE(db->exec("PRAGMA wal_autocheckpoint = 0"));
    EXPECT_TRUE(db->keep_log_on_close());
    EXPECT_TRUE(db->exec(fmt::format(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {}) INSERT "
        "INTO clients (id, created_at, updated_at, profile_json) SELECT 'log' || i, '1', '1', "
        "json_object('scan', hex(randomblob(524288))) FROM n;",
        megabytes)));
  }
  EXPECT_GT(std::filesystem::file_size(copy.string() + "-wal"), std::uintmax_t(megabytes) << 20);
  return copy;
}

// The clients a torn copy holds once its transaction is rolled back, all at "new": "a", "b"
// and these.
inline constexpr int kTornClients = 300;

// A copy of the program's database in rollback-journal form, torn as a writer killed
// mid-transaction leaves it, as files of the user's: "{name}" holds part of a transaction that
// moved every client to "deal" and emptied its card, written there before the transaction was
// committed, and "{name}-journal" the pages as they were. Read without its journal, the file shows
// clients at "deal".
inline std::filesystem::path torn_copy(BackupEnv& e, const std::string& name) {
  const std::filesystem::path made = e.t.temp.path() / "being-written" / name;
  std::filesystem::create_directories(made.parent_path());
  std::filesystem::copy_file(e.backup(nullptr)->get<std::string>(), made);
  {
    auto db = Connection::open(made);
    EXPECT_TRUE(db->exec(fmt::format(
        "PRAGMA journal_mode = DELETE; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
        "FROM n WHERE i < {}) INSERT INTO clients (id, stage, created_at, updated_at, "
        "profile_json) SELECT 'k' || i, 'new', '1', '1', json_object('name', "
        "hex(randomblob(800))) FROM n;",
        kTornClients)));
  }
  // A cache of a few pages makes the writer put changed pages into the file before it commits.
  auto writer = Connection::open(made);
  EXPECT_TRUE(writer->exec(
      "PRAGMA cache_size = 2; BEGIN; UPDATE clients SET stage = 'deal', profile_json = '{}';"));
  const std::filesystem::path copy = e.outside / name;
  for (std::string_view ending : {"", "-journal"}) {
    std::filesystem::copy_file(made.string() + std::string(ending),
                               copy.string() + std::string(ending));
  }
  TempDir alone;
  std::filesystem::copy_file(copy, alone.path() / "alone.db");
  auto torn = Connection::open(alone.path() / "alone.db");
  EXPECT_GT(*torn->query_int("SELECT count(*) FROM clients WHERE stage = 'deal'"), 0)
      << "the file holds none of the unfinished transaction";
  return copy;
}

// Appends to the journal `journal` the record of a transaction over several databases that names
// `super` as its super-journal, as SQLite writes it: the name, its length, the sum of its bytes
// and the journal's magic number.
inline void name_super_journal(const std::filesystem::path& journal, const std::string& super) {
  std::string record = super;
  std::uint32_t sum = 0;
  for (char c : super) sum += static_cast<std::uint32_t>(static_cast<signed char>(c));
  for (std::uint32_t word : {static_cast<std::uint32_t>(super.size()), sum}) {
    for (int shift : {24, 16, 8, 0}) record.push_back(static_cast<char>((word >> shift) & 0xFF));
  }
  record += std::string("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
  write_file(journal, read_file(journal) + record);
}

}  // namespace vellumark::test_support
