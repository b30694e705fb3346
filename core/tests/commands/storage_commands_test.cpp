#include "commands/storage_commands.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <utility>

#include "app/app_storage.h"
#include "base/failure_checks.h"
#include "base/process.h"
#include "base/temp_dir.h"
#include "base/unwritable_folder.h"
#include "commands/command_runner.h"
#include "dispatch/file_tokens.h"
#include "ocr/scan_fixtures.h"
#include "storage/settings.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

using test_support::CommandRunner;
using test_support::read_file;
using test_support::TestApp;

namespace fs = std::filesystem;

class StorageCommands : public ::testing::Test {
 protected:
  Json ok(const std::string& name, Json payload = Json::object()) {
    Result<Json> reply = runner.call(name, std::move(payload));
    EXPECT_TRUE(reply.has_value()) << name << ": " << reply.error();
    return reply.value_or(Json("<failed>"));
  }
  std::string refused(const std::string& name, Json payload = Json::object()) {
    Result<Json> reply = runner.call(name, std::move(payload));
    EXPECT_FALSE(reply.has_value()) << name << " answered " << dump_compact(*reply);
    return reply.has_value() ? "" : reply.error().text;
  }
  // Everything the client commands can change, as one text.
  std::string database_content() {
    auto db = open_storage(t.app);
    auto stmt = db->prepare(
        "SELECT (SELECT group_concat(id || '|' || stage || '|' || updated_at || '|' || "
        "profile_json, ';') FROM clients) || '#' || "
        "(SELECT count(*) FROM audit_events)");
    EXPECT_TRUE(*stmt->step());
    auto text = stmt->column_optional_text(0);
    return text->value_or("");
  }

  TestApp t;
  CommandRunner runner{t.app};
};

TEST_F(StorageCommands, InitializeStorageCreatesTheDatabaseAndReportsIt) {
  EXPECT_EQ(dump_compact(ok("initialize_storage")),
            fmt::format(R"({{"database_path":"{}","schema_version":4}})", t.database().string()));
  EXPECT_TRUE(fs::is_regular_file(t.database()));
}

TEST(StorageSession, EndsWithTheWholeDatabaseInItsFileAndNoLogBesideIt) {
  TestApp t;
  {
    CommandRunner runner(t.app);
    Json upsert = {{"input", {{"id", "a"}, {"stage", "new"}, {"profile", {{"name", "Анна"}}}}}};
    ASSERT_TRUE(runner.call("upsert_client", upsert).has_value());
    // Meanwhile the write waits in the log, where every opening finds it.
    EXPECT_TRUE(fs::exists(t.database().string() + "-wal"));
    EXPECT_EQ(runner.call("list_clients")->size(), 1u);
  }
  EXPECT_FALSE(fs::exists(t.database().string() + "-wal"));
  EXPECT_FALSE(fs::exists(t.database().string() + "-shm"));
  // The file alone, as a copy of it would be, holds the client.
  const fs::path copy = t.temp.path() / "copy.db";
  fs::copy_file(t.database(), copy);
  auto db = Connection::open(copy);
  ASSERT_TRUE(db.has_value());
  EXPECT_EQ(db->query_int("SELECT count(*) FROM clients").value_or(-1), 1);
}

// The end of a session folds the log only into a base that checks sound: a damaged one keeps its
// file and its log byte for byte as the session left them, for a restore to keep aside as found.
// The damage lies where no command reads (the first table's rows), so the session runs as usual.
TEST(StorageSession, EndsWithADamagedBaseAndItsLogAsTheyWere) {
  TestApp t;
  const fs::path log = t.database().string() + "-wal";
  auto upsert = [](const std::string& id) {
    return Json{{"input", {{"id", id}, {"stage", "new"}, {"profile", {{"name", "Анна"}}}}}};
  };
  {
    CommandRunner runner(t.app);
    ASSERT_TRUE(runner.call("upsert_client", upsert("a")).has_value());
  }
  ASSERT_FALSE(fs::exists(log));
  test_support::write_file(t.database(),
                           test_support::with_first_table_broken(read_file(t.database())));

  std::string left_database;
  std::string left_log;
  {
    CommandRunner runner(t.app);
    ASSERT_TRUE(runner.call("upsert_client", upsert("b")).has_value());
    EXPECT_EQ(runner.call("list_clients")->size(), 2u);
    left_database = read_file(t.database());
    left_log = read_file(log);
    ASSERT_FALSE(left_log.empty());
  }
  EXPECT_EQ(read_file(t.database()), left_database);
  EXPECT_EQ(read_file(log), left_log);
}

// A base the program cannot vouch for is refused by every command that opens it, a save among
// them, and stays byte for byte as it was found, its file and its log, through the end of the
// session too. The previous release's base with a damaged page is never migrated (a schema step
// would write into its log, and a large log's commit would fold it into the file); a newer
// release's base, its newer version only in its log, is neither migrated, written nor folded.
TEST(StorageSession, LeavesABaseItCannotVouchForAsItWasFound) {
  const std::string damaged_refusal =
      "база повреждена: проверка целостности нашла ошибки в файле — Веллумарк не стал обновлять "
      "базу до своей версии и оставил файл как был. Восстановите базу из резервной копии: "
      "повреждённый файл сохранится рядом";
  const std::string newer_refusal =
      "база создана более новой версией Веллумарка (схема v5, эта программа знает до v4) — "
      "обновите программу; база оставлена как есть";
  const struct {
    std::string name;
    std::function<void(const fs::path&)> make;
    std::string refusal, backup_refusal;
  } cases[] = {
      {"the previous release's damaged base",
       [](const fs::path& database) {
         test_support::build_logged_database_at_version(database, 3);
         test_support::write_file(database,
                                  test_support::with_first_table_broken(read_file(database)));
       },
       damaged_refusal,
       "база повреждена: проверка целостности нашла ошибки в файле — восстановите базу из другой "
       "резервной копии"},
      {"a newer release's base",
       [](const fs::path& database) {
         test_support::build_logged_database_at_version(database, kSchemaVersion);
         auto db = Connection::open(database);
         ASSERT_TRUE(db->keep_log_on_close());
         ASSERT_TRUE(db->exec(
             fmt::format("PRAGMA user_version = {}; CREATE TABLE future (x)", kSchemaVersion + 1)));
       },
       newer_refusal, newer_refusal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    c.make(t.database());
    const fs::path log = t.database().string() + "-wal";
    const auto database_found = test_support::bytes_at(t.database());
    const auto log_found = test_support::bytes_at(log);
    ASSERT_TRUE(log_found.has_value());
    {
      CommandRunner runner(t.app);
      const std::pair<std::string, Json> commands[] = {
          {"initialize_storage", Json::object()},
          {"list_clients", Json::object()},
          {"upsert_client",
           {{"input", {{"id", "a"}, {"stage", "new"}, {"profile", {{"name", "Анна"}}}}}}},
          {"list_clients", Json::object()},
      };
      for (const auto& [name, payload] : commands) {
        auto reply = runner.call(name, payload);
        ASSERT_FALSE(reply.has_value()) << name << " answered " << dump_compact(*reply);
        EXPECT_EQ(reply.error().text, c.refusal) << name;
      }
      auto backup = runner.call("backup_database", {{"targetToken", nullptr}});
      ASSERT_FALSE(backup.has_value()) << dump_compact(*backup);
      EXPECT_EQ(backup.error().text, c.backup_refusal);
      EXPECT_EQ(test_support::bytes_at(t.database()), database_found);
      EXPECT_EQ(test_support::bytes_at(log), log_found);
    }
    EXPECT_EQ(test_support::bytes_at(t.database()), database_found);
    EXPECT_EQ(test_support::bytes_at(log), log_found);
  }
}

// Every file below `folder` with its size and digest.
std::map<fs::path, std::string> files_below(const fs::path& folder) {
  std::map<fs::path, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path()] = *test_support::bytes_at(entry.path());
  }
  return files;
}

// A copy's "pending" rows would have the next start take those imports back, removing the files
// at their documents' names from the live document store, which the copy does not hold. A
// restore takes them out of the copy: a backup edited so that its rows say "pending", restored,
// then two starts, and every document's copy and picture are still there; the base the restore
// kept, restored in turn, names them all again.
TEST(RestoreAndStarts, NoRestoredCopyRemovesADocumentsFiles) {
  TestApp t;
  const fs::path in = t.temp.path() / "in";
  fs::create_directories(in);
  const fs::path edited = in / "edited.db";
  const fs::path documents = t.data() / "documents";
  auto call = [](CommandRunner& runner, const std::string& name, Json payload) {
    auto reply = runner.call(name, std::move(payload));
    EXPECT_TRUE(reply.has_value()) << name << ": " << reply.error();
    return reply.value_or(Json());
  };
  auto restore = [&](CommandRunner& runner, const fs::path& copy) {
    return call(runner, "restore_database",
                {{"input", {{"source_token", issue_token(TokenKind::restore, copy, t.clock)}}}});
  };
  std::map<fs::path, std::string> stored;
  {
    CommandRunner runner(t.app);
    call(runner, "create_client", {{"input", {{"id", "c1"}}}});
    for (const char* name : {"справка.pdf", "паспорт.pdf"}) {
      test_support::write_text_pdf(in / name, {test_support::passport_page()});
      call(runner, "import_and_ocr",
           {{"input",
             {{"client_id", "c1"},
              {"source_token", issue_token(TokenKind::import_file, in / name, t.clock)},
              {"document_id", nullptr}}}});
    }
    stored = files_below(documents);
    // Two copies, each with the picture of its first page.
    ASSERT_EQ(stored.size(), 4u);
    const fs::path backup = call(runner, "backup_database", {{"targetToken", nullptr}});
    fs::copy_file(backup, edited);
    auto db = Connection::open(edited);
    ASSERT_TRUE(db->exec("UPDATE documents SET ocr_status = 'pending'"));
  }
  {
    CommandRunner runner(t.app);
    EXPECT_EQ(restore(runner, edited),
              "Прежняя база сохранена рядом: «vellumark-pre-restore-"
              "1700000000.db».");
    EXPECT_EQ(call(runner, "list_documents", {{"clientId", "c1"}}), Json::array());
  }
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    AppContext started;
    started.app_data_dir = t.data();
    started.clock = &t.clock;
    CommandRunner runner(started);
    EXPECT_EQ(call(runner, "list_clients", Json::object()).size(), 1u);
    EXPECT_EQ(files_below(documents), stored);
  }
  CommandRunner runner(t.app);
  restore(runner, t.data() / "vellumark-pre-restore-1700000000.db");
  const Json listed = call(runner, "list_documents", {{"clientId", "c1"}});
  ASSERT_EQ(listed.size(), 2u);
  for (const Json& document : listed) {
    EXPECT_EQ(document["ocr_status"], "done");
    EXPECT_TRUE(stored.contains(document["file_path"].get<std::string>())) << document;
  }
  EXPECT_EQ(files_below(documents), stored);
}

TEST_F(StorageCommands, ClientsTravelInTheirJsonForms) {
  EXPECT_EQ(runner.call_text("list_clients")->text(), "[]");
  EXPECT_EQ(dump_compact(ok("create_client", {{"input", {{"id", "a 1"}, {"stage", nullptr}}}})),
            R"({"id":"a 1","stage":"new","created_at":"1700000000","updated_at":"1700000000",)"
            R"("profile":{}})");
  t.clock.advance(std::chrono::seconds(5));
  Json upsert = {
      {"input", {{"id", "b"}, {"stage", "documents"}, {"profile", {{"name", "Анна"}, {"a", 1}}}}}};
  EXPECT_EQ(dump_compact(ok("upsert_client", upsert)),
            R"({"id":"b","stage":"documents","created_at":"1700000005",)"
            R"("updated_at":"1700000005","profile":{"name":"Анна","a":1}})");
  t.clock.advance(std::chrono::seconds(5));
  Json change = {{"input", {{"client_id", "a 1"}, {"stage", "approved"}}}};
  EXPECT_EQ(ok("change_client_stage", change)["updated_at"], "1700000010");
  // The list is written as text by the command itself: it must be the exact text of the values.
  // The whole text the page receives, written by the command itself.
  EXPECT_EQ(runner.call_text("list_clients")->envelope(),
            R"({"ok":[{"id":"a 1","stage":"approved","created_at":"1700000000",)"
            R"("updated_at":"1700000010","profile":{}},)"
            R"({"id":"b","stage":"documents","created_at":"1700000005",)"
            R"("updated_at":"1700000005","profile":{"name":"Анна","a":1}}]})");
  EXPECT_EQ(dump_compact(ok("list_audit_events", {{"clientId", "a 1"}})),
            R"([{"id":"audit-1700000010-a 1","client_id":"a 1","action":"stage_changed",)"
            R"("details":"{\"stage\":\"approved\"}","created_at":"1700000010"}])");
  EXPECT_EQ(dump_compact(ok("list_audit_events", {{"clientId", "b"}})), "[]");
  EXPECT_EQ(dump_compact(ok("list_documents", {{"clientId", "b"}})), "[]");
}

TEST_F(StorageCommands, RejectedClientRequestsChangeNothing) {
  ok("create_client", {{"input", {{"id", "a"}}}});
  ok("upsert_client", {{"input", {{"id", "b"}, {"stage", "deal"}, {"profile", {{"x", 1}}}}}});
  const std::string before = database_content();
  const struct {
    const char* name;
    Json payload;
    const char* message;
  } cases[] = {
      {"create_client",
       {{"input", {{"id", "a"}}}},
       "запись с таким идентификатором уже есть в базе данных"},
      {"create_client", {{"input", {{"id", "c"}, {"stage", "Deal"}}}}, nullptr},
      {"upsert_client", {{"input", {{"id", "b"}, {"stage", "done"}, {"profile", 1}}}}, nullptr},
      {"upsert_client", {{"input", {{"id", "b"}, {"stage", "new"}}}}, nullptr},
      {"change_client_stage",
       {{"input", {{"client_id", "zz"}, {"stage", "deal"}}}},
       "такой записи нет в базе данных — обновите страницу и повторите"},
      {"change_client_stage", {{"input", {{"client_id", "a"}, {"stage", 3}}}}, nullptr},
      {"list_audit_events", {{"clientId", 5}}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(dump_compact(c.payload));
    std::string message = refused(c.name, c.payload);
    if (c.message != nullptr) {
      EXPECT_EQ(message, c.message);
    } else {
      EXPECT_TRUE(message.starts_with("invalid args `")) << message;
    }
    EXPECT_EQ(database_content(), before);
  }
}

TEST_F(StorageCommands, SettingsAreReadAndWrittenByKey) {
  EXPECT_EQ(ok("get_setting", {{"key", "printer"}}), Json(nullptr));
  // The data folder does not exist before the first database command.
  EXPECT_EQ(refused("set_setting", {{"key", "printer"}, {"value", "P"}}), os_cause_text(ENOENT));
  ok("initialize_storage");
  EXPECT_EQ(ok("set_setting", {{"key", "printer"}, {"value", "HP"}}), Json(nullptr));
  EXPECT_EQ(ok("set_setting", {{"key", "Clients_Folder"}, {"value", ""}}), Json(nullptr));
  EXPECT_EQ(ok("get_setting", {{"key", "printer"}}), Json("HP"));
  EXPECT_EQ(ok("get_setting", {{"key", "Clients_Folder"}}), Json(""));
  const std::string before = read_file(t.data() / "settings.json");

  EXPECT_EQ(refused("set_setting", {{"key", "clients_folder"}, {"value", "/tmp"}}),
            "папка клиентов выбирается только через «Выбрать»");
  EXPECT_EQ(refused("set_setting", {{"key", "clients_folder"}}),
            "invalid args `value` for command `set_setting`: command set_setting missing "
            "required key value");
  EXPECT_EQ(refused("set_setting", {{"key", "printer"}, {"value", nullptr}}),
            "invalid args `value` for command `set_setting`: invalid type: null, expected a "
            "string");
  // A value the reader could not take back is refused, and every setting already there stays.
  EXPECT_EQ(refused("set_setting", {{"key", "note"}, {"value", std::string(50 << 20, 'x')}}),
            kSettingsTooLargeMessage);
  EXPECT_EQ(read_file(t.data() / "settings.json"), before);
  EXPECT_EQ(ok("get_setting", {{"key", "printer"}}), Json("HP"));
}

// A setting that cannot be saved, its data folder on a read-only disk or another user's: the
// page reads the cause in Russian; the log's line says which step failed on which file, down to
// the system's words. Run in a process of its own where the folder is really closed (the tests
// run as root here), failing when that cannot be arranged.
TEST(StorageCommandsUnwritable, ASettingThatCannotBeSavedLeavesATrailToTheFile) {
  for (const auto& c : test_support::kClosedFolderModes) {
    SCOPED_TRACE(c.mode);
    TempDir place;
    test_support::open_to_other_users(place.path());
    const fs::path data = place.path() / "data";
    fs::create_directories(data);
    test_support::open_to_other_users(data);
    ASSERT_TRUE(save_settings(data, {{"printer", "HP"}}));
    fs::permissions(data / "settings.json", fs::perms::others_read, fs::perm_options::add);
    const std::string before = read_file(data / "settings.json");
    std::vector<std::string> args = {c.mode, data.string(), data.string(), "set_setting",
                                     R"({"key":"printer","value":"Архив"})"};
    test_support::close_for_probe(c.mode, data, args);
    auto run = run_process({VELLUMARK_COMMAND_PROBE, args});
    fs::permissions(data, fs::perms::owner_all);
    ASSERT_TRUE(run.has_value()) << run.error();
    ASSERT_EQ(run->exit_code, 1) << run->out << run->err;
    EXPECT_EQ(run->out, os_cause_text(c.error));
    EXPECT_TRUE(run->err.starts_with("vellumark: set_setting refused: save the settings in " +
                                     data.string() + ": "))
        << run->err;
    EXPECT_NE(run->err.find((data / "settings.json").string()), std::string::npos) << run->err;
    EXPECT_TRUE(run->err.ends_with(
        fmt::format("{} — the page reads: {}\n", os_error_text(c.error), os_cause_text(c.error))))
        << run->err;
    EXPECT_EQ(read_file(data / "settings.json"), before);
  }
}

}  // namespace
}  // namespace vellumark
