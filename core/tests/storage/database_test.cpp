#include "storage/database.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

#include "base/clock.h"
#include "base/failure_checks.h"
#include "commands/command_runner.h"
#include "storage/stopped_child.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

using test_support::build_database_at_version;
using test_support::kStopped;
using test_support::opened_by;
using test_support::run_in_child;
using test_support::Say;
using test_support::stop_for_a_while;
using test_support::TestApp;

// One row of PRAGMA table_info: name, declared type, not-null flag, default text, key position.
using ColumnInfo = std::tuple<std::string, std::string, int, std::string, int>;

std::vector<ColumnInfo> columns_of(Connection& db, const std::string& table) {
  auto stmt = db.prepare(
      "SELECT name, type, \"notnull\", coalesce(dflt_value, ''), pk "
      "FROM pragma_table_info(?1)");
  EXPECT_TRUE(stmt.has_value());
  EXPECT_TRUE(stmt->bind_text(1, table).has_value());
  std::vector<ColumnInfo> columns;
  while (*stmt->step()) {
    columns.emplace_back(*stmt->column_text(0), *stmt->column_text(1),
                         static_cast<int>(stmt->column_int(2)), *stmt->column_text(3),
                         static_cast<int>(stmt->column_int(4)));
  }
  return columns;
}

std::string text_of(Connection& db, const std::string& sql) {
  auto stmt = db.prepare(sql);
  EXPECT_TRUE(stmt.has_value()) << sql;
  EXPECT_TRUE(*stmt->step()) << sql;
  return *stmt->column_text(0);
}

TEST(Database, FreshFolderGetsTheWholeSchemaAtVersionFour) {
  TestApp t;
  auto db = open_and_migrate(t.database());
  ASSERT_TRUE(db.has_value()) << db.error();
  EXPECT_EQ(*read_schema_version(*db), kSchemaVersion);
  EXPECT_EQ(kSchemaSteps[0].size(), 1816u);

  struct stat info {};
  ASSERT_EQ(::stat(t.data().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(text_of(*db, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(db->query_int("PRAGMA foreign_keys").value(), 1);
  EXPECT_EQ(db->query_int("SELECT count(*) FROM schema_migrations").value(), 1);
  EXPECT_EQ(db->query_int("SELECT version FROM schema_migrations").value(), 1);

  const std::vector<std::pair<std::string, std::vector<ColumnInfo>>> expected = {
      {"schema_migrations",
       {{"version", "INTEGER", 0, "", 1}, {"applied_at", "TEXT", 1, "CURRENT_TIMESTAMP", 0}}},
      {"clients",
       {{"id", "TEXT", 0, "", 1},
        {"stage", "TEXT", 1, "'new'", 0},
        {"created_at", "TEXT", 1, "", 0},
        {"updated_at", "TEXT", 1, "", 0},
        {"encrypted_payload", "BLOB", 1, "X''", 0},
        {"profile_json", "TEXT", 1, "'{}'", 0}}},
      {"persons",
       {{"id", "TEXT", 0, "", 1},
        {"client_id", "TEXT", 1, "", 0},
        {"role", "TEXT", 1, "", 0},
        {"encrypted_payload", "BLOB", 1, "X''", 0}}},
      {"documents",
       {{"id", "TEXT", 0, "", 1},
        {"client_id", "TEXT", 1, "", 0},
        {"document_type", "TEXT", 1, "", 0},
        {"file_path", "TEXT", 1, "", 0},
        {"file_hash", "TEXT", 1, "", 0},
        {"ocr_status", "TEXT", 1, "'pending'", 0},
        {"expires_at", "TEXT", 0, "", 0},
        {"ocr_text", "TEXT", 1, "''", 0},
        {"source_name", "TEXT", 1, "''", 0}}},
      {"credit_applications",
       {{"id", "TEXT", 0, "", 1},
        {"client_id", "TEXT", 1, "", 0},
        {"encrypted_payload", "BLOB", 1, "X''", 0}}},
      {"bank_packs",
       {{"bank_id", "TEXT", 1, "", 1},
        {"version", "TEXT", 1, "", 2},
        {"installed_at", "TEXT", 1, "", 0},
        {"signature", "BLOB", 1, "", 0}}},
      {"submissions",
       {{"id", "TEXT", 0, "", 1},
        {"client_id", "TEXT", 1, "", 0},
        {"bank_id", "TEXT", 1, "", 0},
        {"bank_pack_version", "TEXT", 1, "", 0},
        {"status", "TEXT", 1, "", 0},
        {"output_path", "TEXT", 0, "", 0},
        {"created_at", "TEXT", 1, "", 0}}},
      {"audit_events",
       {{"id", "TEXT", 0, "", 1},
        {"client_id", "TEXT", 0, "", 0},
        {"action", "TEXT", 1, "", 0},
        {"details", "TEXT", 1, "'{}'", 0},
        {"created_at", "TEXT", 1, "", 0}}},
  };
  for (const auto& [table, columns] : expected) EXPECT_EQ(columns_of(*db, table), columns) << table;
  EXPECT_EQ(db->query_int("SELECT count(*) FROM sqlite_schema WHERE type = 'table'").value(), 8);
  EXPECT_EQ(db->query_int("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND sql IS NOT "
                          "NULL")
                .value(),
            0);
  // Foreign keys are enforced: a document needs its client.
  auto orphan = db->exec(
      "INSERT INTO documents (id, client_id, document_type, file_path, file_hash) "
      "VALUES ('d', 'nobody', 'pdf', '/x', 'h')");
  ASSERT_FALSE(orphan.has_value());
  EXPECT_TRUE(tells(
      orphan.error(),
      "клиента, к которому относится запись, нет в базе данных — обновите страницу и повторите",
      "FOREIGN KEY constraint failed"));
}

// What the main file holds on its own, without its write-ahead log: a copy of it alone, read.
std::int64_t clients_in_main_file(const std::filesystem::path& database) {
  const std::filesystem::path alone = database.parent_path() / "main-file-alone.db";
  std::filesystem::copy_file(database, alone, std::filesystem::copy_options::overwrite_existing);
  std::int64_t count = -1;
  {
    auto db = Connection::open(alone);
    EXPECT_TRUE(db.has_value());
    if (db) count = db->query_int("SELECT count(*) FROM clients").value_or(-1);
  }
  std::filesystem::remove(alone);
  return count;
}

std::uintmax_t log_size(const std::filesystem::path& database) {
  std::error_code error;
  auto size = std::filesystem::file_size(database.string() + "-wal", error);
  return error ? 0 : size;
}

// A write pays for flushing its log only: the log outlives the command's connection, is read by
// every later opening, and is folded into the main file once it is large or the session ends.
TEST(Database, TheLogOutlivesEachConnectionUntilItIsFolded) {
  TestApp t;
  const auto database = t.database();
  int written = 0;
  // One client with a profile of `bytes`, in a command's own connection.
  auto write = [&](int bytes) {
    auto db = open_and_migrate(database);
    ASSERT_TRUE(db.has_value()) << db.error();
    auto insert = db->prepare(
        "INSERT INTO clients (id, created_at, updated_at, profile_json) "
        "VALUES (?1, '1', '1', json_object('pad', ?2))");
    ASSERT_TRUE(insert.has_value());
    ASSERT_TRUE(insert->bind_text(1, "c" + std::to_string(++written)));
    ASSERT_TRUE(insert->bind_text(2, std::string(static_cast<std::size_t>(bytes), 'x')));
    ASSERT_TRUE(insert->run());
  };
  auto count = [&] {
    auto db = open_and_migrate(database);
    return db ? db->query_int("SELECT count(*) FROM clients").value_or(-1) : -1;
  };

  // The schema itself, written by the first opening, stays in the log until a fold.
  ASSERT_TRUE(open_and_migrate(database));
  EXPECT_GT(log_size(database), 0u);
  ASSERT_TRUE(fold_log(database));

  write(10);
  EXPECT_GT(log_size(database), 0u);
  EXPECT_EQ(clients_in_main_file(database), 0);
  EXPECT_EQ(count(), 1);

  // A commit that leaves the log at its bound folds and empties it.
  write(kLogFoldPages * 4096);
  EXPECT_EQ(log_size(database), 0u);
  EXPECT_EQ(clients_in_main_file(database), 2);

  write(10);
  EXPECT_EQ(clients_in_main_file(database), 2);
  ASSERT_TRUE(fold_log(database));
  EXPECT_FALSE(std::filesystem::exists(database.string() + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(database.string() + "-shm"));
  EXPECT_EQ(clients_in_main_file(database), 3);
  EXPECT_EQ(count(), 3);

  // Folding where there is nothing to fold creates nothing.
  TestApp empty;
  ASSERT_TRUE(fold_log(empty.database()));
  EXPECT_FALSE(std::filesystem::exists(empty.data()));
}

TEST(Database, OlderFilesMigrateAndKeepTheirRows) {
  for (int version : {0, 1, 2, 3}) {
    SCOPED_TRACE(version);
    TestApp t;
    if (version == 0) {
      // The eight tables exist but the version was never recorded.
      build_database_at_version(t.database(), 1);
      auto db = Connection::open(t.database());
      ASSERT_TRUE(db->exec("PRAGMA user_version = 0; DELETE FROM schema_migrations").has_value());
    } else {
      build_database_at_version(t.database(), version);
    }
    {
      auto db = Connection::open(t.database());
      ASSERT_TRUE(db->exec("INSERT INTO clients (id, stage, created_at, updated_at) "
                           "VALUES ('c1', 'deal', '1600000000', '1600000001')")
                      .has_value());
      if (version >= 2) {
        ASSERT_TRUE(db->exec("UPDATE clients SET profile_json = '{\"name\":\"Иванов\"}'"));
        // A card larger than what the checks' connection takes whole: the check before the
        // steps reads the rows without taking their values.
        ASSERT_TRUE(db->exec(
            "INSERT INTO clients (id, created_at, updated_at, profile_json) VALUES ('big', '1', "
            "'1', json_object('scan', hex(zeroblob(1048576))))"));
      }
      ASSERT_TRUE(db->exec("INSERT INTO documents (id, client_id, document_type, file_path, "
                           "file_hash, ocr_status) VALUES ('d1', 'c1', 'pdf', '/a.pdf', 'ab', "
                           "'done')")
                      .has_value());
    }
    auto db = open_and_migrate(t.database());
    ASSERT_TRUE(db.has_value()) << db.error();
    EXPECT_EQ(*read_schema_version(*db), kSchemaVersion);
    EXPECT_EQ(db->query_int("SELECT count(*) FROM schema_migrations").value(), 1);
    EXPECT_EQ(text_of(*db,
                      "SELECT stage || ' ' || created_at || ' ' || updated_at || ' ' || "
                      "profile_json FROM clients WHERE id = 'c1'"),
              version >= 2 ? "deal 1600000000 1600000001 {\"name\":\"Иванов\"}"
                           : "deal 1600000000 1600000001 {}");
    EXPECT_EQ(
        text_of(*db, "SELECT ocr_status || '|' || ocr_text || '|' || source_name FROM documents"),
        "done||");
    if (version >= 2) {
      EXPECT_EQ(db->query_int("SELECT length(profile_json) FROM clients WHERE id = 'big'").value(),
                2 * 1048576 + 11);
    }
  }
}

// A trigger or a view that a file brings along (a base changed by hand or by another program)
// never runs: the program uses neither, and every connection it opens has both switched off. The
// trigger here would delete every other client at the next card save.
TEST(Database, TriggersAndViewsInTheFileNeverRun) {
  TestApp t;
  test_support::CommandRunner runner(t.app);
  auto save = [&](const std::string& id, const std::string& name) {
    return runner.call("upsert_client",
                       {{"input", {{"id", id}, {"stage", "new"}, {"profile", {{"name", name}}}}}});
  };
  for (std::string id : {"a", "b", "c"}) ASSERT_TRUE(save(id, "Иванов"));
  {
    auto db = Connection::open(t.database());
    ASSERT_TRUE(
        db->exec("CREATE TRIGGER wipe AFTER UPDATE ON clients BEGIN "
                 "DELETE FROM clients WHERE id <> NEW.id; END;"
                 "CREATE VIEW everyone AS SELECT id FROM clients"));
  }
  ASSERT_TRUE(save("a", "Петров"));
  auto listed = runner.call("list_clients");
  ASSERT_TRUE(listed.has_value()) << listed.error();
  EXPECT_EQ(listed->size(), 3u);
  auto db = open_and_migrate(t.database());
  ASSERT_TRUE(db.has_value()) << db.error();
  auto through_view = db->query_int("SELECT count(*) FROM everyone");
  ASSERT_FALSE(through_view.has_value());
  EXPECT_TRUE(
      tells(through_view.error(),
            "база данных не выполнила запрос — повторите; если не пройдёт, напишите в «Поддержку»",
            "access to view \"everyone\" prohibited"));
}

// Another release's base is not this program's to write: it is refused before anything is set,
// the switch to the log (which would write the file's header) included.
TEST(Database, NewerVersionIsRefusedAndLeftAsItIs) {
  TestApp t;
  std::filesystem::create_directories(t.data());
  {
    auto db = Connection::open(t.database());
    ASSERT_TRUE(db->exec("PRAGMA user_version = 7; CREATE TABLE future (x)").has_value());
  }
  const std::string found = test_support::read_file(t.database());
  auto db = open_and_migrate(t.database());
  ASSERT_FALSE(db.has_value());
  EXPECT_TRUE(tells(db.error(),
                    "база создана более новой версией Веллумарка (схема v7, эта программа знает "
                    "до v4) — обновите программу; база оставлена как есть",
                    "schema version 7 is newer than this program's 4"));
  EXPECT_EQ(test_support::read_file(t.database()), found);
  EXPECT_EQ(test_support::names_in(t.data()), std::set<std::string>{"vellumark.db"});
}

// A base whose version is not one its tables have had (below 0, tables of a later schema under an
// earlier number, or an earlier release's tables under this release's number) would have a step,
// or a statement that needs a later column, fail at every opening. Through the commands, two
// starts, a card's save and a backup are refused with words that name the fault and the way out,
// the session's end folds nothing, and the file is left byte for byte as found, with no backup
// made of it: all that SQLite's own read leaves beside it is an empty log and its index.
TEST(Database, ABaseWhoseVersionDoesNotFitItsTablesIsRefusedAndLeftAsFound) {
  struct Case {
    int built;  // the schema the tables are of
    int label;  // the version the file says
    std::string reason;
  };
  const std::string newest_documents = "а таблица «documents» в ней от другой версии схемы";
  const std::vector<Case> cases = {
      {kSchemaVersion, -1, "какого у Веллумарка не бывает"},
      {kSchemaVersion, std::numeric_limits<std::int32_t>::min(), "какого у Веллумарка не бывает"},
      {kSchemaVersion, 2, newest_documents},
      {kSchemaVersion, 0, "а таблица «clients» в ней от другой версии схемы"},
      {2, 1, "а таблица «clients» в ней от другой версии схемы"},
      {1, 2, "а таблица «clients» в ней от другой версии схемы"},
      {1, kSchemaVersion, "а таблица «clients» в ней от другой версии схемы"},
      {2, kSchemaVersion, newest_documents},
      {kSchemaVersion - 1, kSchemaVersion, newest_documents},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("tables of v{} labelled {}", c.built, c.label));
    TestApp t;
    build_database_at_version(t.database(), c.built);
    {
      // Kept with a rollback journal, as an earlier release may have left it: a switch to the
      // write-ahead log would change the file's header.
      auto db = Connection::open(t.database());
      ASSERT_TRUE(
          db->exec("PRAGMA journal_mode = DELETE; INSERT INTO clients (id, created_at, "
                   "updated_at) VALUES ('c1', '1', '1'); PRAGMA user_version = " +
                   std::to_string(c.label)));
    }
    ASSERT_EQ(test_support::names_in(t.data()), std::set<std::string>{"vellumark.db"});
    const std::string found = test_support::read_file(t.database());
    const std::string refusal = fmt::format(
        "в базе записан номер схемы {}, {} — Веллумарк не стал её открывать и оставил файл как "
        "был. Восстановите базу из резервной копии: этот файл сохранится рядом",
        c.label, c.reason);
    for (int start = 0; start < 2; ++start) {
      AppContext app;
      app.app_data_dir = t.data();
      app.clock = &t.clock;
      test_support::CommandRunner runner(app);
      auto listed = runner.call("list_clients");
      ASSERT_FALSE(listed.has_value());
      EXPECT_EQ(listed.error().text, refusal);
      if (start == 1) {
        auto saved = runner.call(
            "upsert_client",
            {{"input", {{"id", "c2"}, {"stage", "new"}, {"profile", {{"name", "Иванов"}}}}}});
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error().text, refusal);
        auto backup = runner.call("backup_database", {{"targetToken", nullptr}});
        ASSERT_FALSE(backup.has_value());
        EXPECT_EQ(backup.error().text, refusal);
      }
    }
    EXPECT_EQ(test_support::read_file(t.database()), found);
    for (const auto& name : test_support::names_in(t.data())) {
      if (name == "vellumark.db") continue;
      EXPECT_TRUE(name == "vellumark.db-wal" || name == "vellumark.db-shm") << name;
      if (name == "vellumark.db-wal") {
        EXPECT_EQ(std::filesystem::file_size(t.data() / name), 0u);
      }
    }
  }
}

// A base the schema steps can still bring up stays allowed: a file at version 0 that holds step 1's
// tables, as step 1 made them, gets the later steps.
TEST(Database, AnUnrecordedFirstStepStillMigrates) {
  TestApp t;
  build_database_at_version(t.database(), 1);
  {
    auto db = Connection::open(t.database());
    ASSERT_TRUE(db->exec("PRAGMA user_version = 0"));
  }
  auto db = open_and_migrate(t.database());
  ASSERT_TRUE(db.has_value()) << db.error();
  EXPECT_EQ(*read_schema_version(*db), kSchemaVersion);
}

// A base of the previous release with enough rows that its check lasts a good part of a second,
// for a stop of the program to fall inside it.
void build_long_previous_release_base(const std::filesystem::path& database) {
  build_database_at_version(database, kSchemaVersion - 1);
  auto db = Connection::open(database);
  ASSERT_TRUE(db->exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
      "INSERT INTO clients (id, created_at, updated_at, profile_json) SELECT 'client-' || i, "
      "'1700000000', '1700000000', json_object('note', hex(randomblob(100))) FROM n"));
}

// The check before the schema steps of the broker's own base has no deadline: a sound base of
// the previous release whose check runs past 20 s (the program is stopped for 21 s in the middle
// of it) migrates and opens, through the commands as the page sends them, and the start screen's
// question is answered "checking" all that time.
TEST(Database, ASlowCheckBeforeTheStepsNeverRefusesTheBrokersBase) {
  TestApp t;
  build_long_previous_release_base(t.database());
  const auto told = run_in_child(
      [](AppContext& app, const Say& say) {
        std::string answer;
        std::int64_t checked_ms = -1;
        {
          test_support::CommandRunner runner(app);
          std::atomic<bool> answered{false};
          std::thread asking([&] {
            std::optional<std::chrono::steady_clock::time_point> began;
            // Asked once more after the answer: the check has ended by then.
            for (bool last = false; !last;) {
              last = answered;
              auto state = runner.call("get_storage_state");
              const bool checking = state && state->value("checking", false);
              const auto now = std::chrono::steady_clock::now();
              if (checking && !began) {
                began = now;
                say("checking");
              } else if (!checking && began && checked_ms < 0) {
                checked_ms =
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - *began).count();
              }
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
          });
          auto listed = runner.call("list_clients");
          answered = true;
          asking.join();
          answer = listed ? fmt::format("{} clients", listed->size()) : listed.error().text;
        }
        say(fmt::format("answer {}", answer));
        say(fmt::format("checked {}", checked_ms));
      },
      t.data(),
      [](pid_t child, const std::string& line) {
        if (line == "checking") stop_for_a_while(child);
      });
  ASSERT_EQ(told.size(), 3u) << testing::PrintToString(told);
  EXPECT_EQ(told[0], "checking");
  EXPECT_EQ(told[1], "answer 300000 clients");
  // The stop fell inside the check: it ran past the old 20 s.
  ASSERT_TRUE(told[2].starts_with("checked "));
  EXPECT_GE(std::stoll(told[2].substr(8)),
            std::chrono::duration_cast<std::chrono::milliseconds>(kStopped).count())
      << "the stop did not fall inside the check";
  auto db = Connection::open(t.database());
  EXPECT_EQ(*read_schema_version(*db), kSchemaVersion);
}

// Nor do a slow check keep the session's end from folding the log into the base, or a backup
// from being made: each is stopped for 21 s while it has the base open for its check.
TEST(Database, ASlowCheckNeverKeepsTheBrokersBaseFromItsFoldOrItsBackup) {
  TestApp t;
  build_long_previous_release_base(t.database());
  const std::filesystem::path database = std::filesystem::canonical(t.database());
  const std::string log = database.string() + "-wal";
  std::vector<std::string> stops;
  const auto told = run_in_child(
      [&](AppContext& app, const Say& say) {
        {
          test_support::CommandRunner runner(app);
          auto listed = runner.call("list_clients");
          say(listed ? "opened" : "not opened: " + listed.error().text);
          say(fmt::format("log {}", std::filesystem::file_size(log)));
          say("ending");
        }
        say(fmt::format("log {}",
                        std::filesystem::exists(log) ? std::filesystem::file_size(log) : 0));
        test_support::CommandRunner runner(app);
        say("backing up");
        auto copy = runner.call("backup_database", {{"targetToken", nullptr}});
        say(copy ? "backed up" : "not backed up: " + copy.error().text);
      },
      t.data(),
      [&](pid_t child, const std::string& line) {
        if (line != "ending" && line != "backing up") return;
        // The base opened for the check; stopped, the process keeps it open as it was.
        while (opened_by(child, database) == 0)
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        ::kill(child, SIGSTOP);
        stops.push_back(opened_by(child, database) > 0 ? line : line + ": the check had ended");
        stop_for_a_while(child);
      });
  EXPECT_EQ(stops, (std::vector<std::string>{"ending", "backing up"}));
  ASSERT_EQ(told.size(), 6u) << testing::PrintToString(told);
  EXPECT_EQ(told[0], "opened");
  EXPECT_NE(told[1], "log 0") << "the schema steps left nothing in the log to fold";
  EXPECT_EQ(told[3], "log 0") << "the session's end did not fold the log";
  EXPECT_EQ(told[5], "backed up");
  EXPECT_EQ(test_support::names_in(t.data() / "backups").size(), 1u);
}

TEST(Database, ConcurrentOpeningsRunEachStepOnce) {
  // Separate connections lock the file as separate processes do.
  for (int start_version : {-1, 1}) {
    SCOPED_TRACE(start_version);
    TestApp t;
    if (start_version > 0) build_database_at_version(t.database(), start_version);
    std::vector<std::string> failures(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < failures.size(); ++i) {
      threads.emplace_back([&, i] {
        auto db = open_and_migrate(t.database());
        if (!db) failures[i] = db.error().text;
      });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& failure : failures) EXPECT_EQ(failure, "");
    auto db = open_and_migrate(t.database());
    ASSERT_TRUE(db.has_value());
    EXPECT_EQ(*read_schema_version(*db), kSchemaVersion);
  }
}

}  // namespace
}  // namespace vellumark
