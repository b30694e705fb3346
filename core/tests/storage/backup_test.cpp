// Backup and restore through their commands, one case per row: every row runs on a fresh data
// folder holding clients "a" and "b", and after every row no ".part" or "restore-tmp" file is
// left anywhere, and a refused request leaves the live database as it was.

#include "storage/backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>

#include "commands/command_runner.h"
#include "dispatch/file_tokens.h"
#include "storage/database.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

using test_support::CommandRunner;
using test_support::read_file;
using test_support::TestApp;
using test_support::write_file;

namespace fs = std::filesystem;

// The sorted client ids of a database file, read without migrating it; "<unreadable>" when the
// file has no client table.
std::string clients_in(const fs::path& file) {
  auto db = Connection::open(file);
  if (!db) return "<unreadable>";
  auto stmt = db->prepare(
      "SELECT coalesce(group_concat(id, ','), '') FROM "
      "(SELECT id FROM clients ORDER BY id)");
  if (!stmt || !*stmt->step()) return "<unreadable>";
  return *stmt->column_text(0);
}

bool mode_is_private(const fs::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 && (info.st_mode & 0777) == 0600;
}

struct Env;
std::string damaged_copy_bytes(Env& e);

struct Env {
  TestApp t;
  CommandRunner runner{t.app};
  fs::path outside = t.temp.path() / "outside";  // a folder of the user's, away from the data

  Env() { fs::create_directories(outside); }
  std::string token(TokenKind kind, const fs::path& path) {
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
  Result<Json> restore(const fs::path& source) {
    return runner.call("restore_database",
                       {{"input", {{"source_token", token(TokenKind::restore, source)}}}});
  }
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
  fs::path changed_backup(const std::string& sql) {
    fs::path copy = outside / "changed.db";
    fs::copy_file(backup(nullptr)->get<std::string>(), copy);
    auto db = Connection::open(copy);
    EXPECT_TRUE(db->exec(sql)) << sql;
    return copy;
  }
  // A backup made by another data folder holding only client "z", as a file of the user's.
  fs::path backup_of_other_folder() {
    Env other;
    other.add_client("z");
    fs::copy_file(other.backup(nullptr)->get<std::string>(), outside / "z.db");
    return outside / "z.db";
  }
  // Bytes noted by a case's action for its checks.
  std::map<std::string, std::string> noted;
  // A file of the user's that is no database at all.
  fs::path not_a_database() {
    write_file(outside / "notes.db", std::string(4096, 'x'));
    return outside / "notes.db";
  }
};

// The bytes of a fresh backup with its first table's page broken: it opens, but fails its
// integrity check.
std::string damaged_copy_bytes(Env& e) {
  fs::path copy = e.backup(nullptr)->get<std::string>();
  std::string bytes = read_file(copy);
  // Page 2 holds the first table's rows; an impossible cell count breaks it.
  bytes.replace(4096 + 3, 2, "\xFF\xFF");
  return bytes;
}

struct Case {
  const char* name;
  bool with_database;  // clients "a" and "b" exist before the action
  std::function<Result<Json>(Env&)> act;
  std::string error;  // the expected failure text (a prefix when it ends in "*"); "" = success
  std::function<void(Env&, const Json&)> check = {};  // further expectations
  std::function<void(Env&)> arrange = {};             // runs before the database is noted
};

const Case kCases[] = {
    {"AutomaticBackupIsNamedByTheClock", true, [](Env& e) { return e.backup(nullptr); }, "",
     [](Env& e, const Json& reply) {
       fs::path expected = e.t.data() / "backups" / "vellumark-1700000000.db";
       EXPECT_EQ(reply, Json(expected.string()));
       EXPECT_EQ(clients_in(expected), "a,b");
       EXPECT_TRUE(mode_is_private(expected));
     }},
    {"ChosenTargetThroughABackupToken", true,
     [](Env& e) { return e.backup(e.token(TokenKind::backup, e.outside / "new" / "копия.db")); },
     "",
     [](Env& e, const Json& reply) {
       EXPECT_EQ(reply, Json((e.outside / "new" / "копия.db").string()));
       EXPECT_EQ(clients_in(e.outside / "new" / "копия.db"), "a,b");
     }},
    {"LinksAtThePartAndTargetNamesAreReplacedNotFollowed", true,
     [](Env& e) {
       write_file(e.outside / "victim.txt", "victim");
       fs::create_symlink(e.outside / "victim.txt", e.outside / "copy.db.part");
       fs::create_symlink(e.outside / "victim.txt", e.outside / "copy.db");
       return e.backup(e.token(TokenKind::backup, e.outside / "copy.db"));
     },
     "",
     [](Env& e, const Json&) {
       EXPECT_EQ(read_file(e.outside / "victim.txt"), "victim");
       EXPECT_FALSE(fs::is_symlink(e.outside / "copy.db"));
       EXPECT_EQ(clients_in(e.outside / "copy.db"), "a,b");
       EXPECT_TRUE(mode_is_private(e.outside / "copy.db"));
     }},
    {"BackupRefusesARestoreToken", true,
     [](Env& e) { return e.backup(e.token(TokenKind::restore, e.outside / "x.db")); },
     "токен другого типа", [](Env& e, const Json&) { EXPECT_TRUE(fs::is_empty(e.outside)); }},
    {"BackupRefusesAReservedName", true,
     [](Env& e) { return e.backup(e.token(TokenKind::backup, e.outside / "Con.db")); },
     "имя: зарезервировано Windows",
     [](Env& e, const Json&) { EXPECT_TRUE(fs::is_empty(e.outside)); }},
    {"BackupBeforeTheDatabaseExistsKeepsTheToken", false,
     [](Env& e) {
       std::string token = e.token(TokenKind::backup, e.outside / "x.db");
       auto reply = e.backup(token);
       EXPECT_TRUE(consume_token(token, TokenKind::backup, e.t.clock).has_value());
       return reply;
     },
     "база ещё не создана"},
    {"BackupOfABusyDatabaseCopiesNothing", true, [](Env& e) { return e.backup(nullptr); },
     std::string(kDatabaseBusyMessage),
     [](Env& e, const Json&) { EXPECT_TRUE(fs::is_empty(e.t.data() / "backups")); },
     [](Env& e) { e.hold_read_snapshot(); }},
    {"RestoreOfABusyDatabaseChangesNothing",
     true,
     [](Env& e) { return e.restore(e.t.data() / "backups" / "vellumark-1700000000.db"); },
     std::string(kDatabaseBusyMessage),
     {},
     [](Env& e) {
       ASSERT_TRUE(e.backup(nullptr).has_value());
       e.hold_read_snapshot();
     }},
    {"RestoreRefusesAFileThatIsNoDatabase", true,
     [](Env& e) { return e.restore(e.not_a_database()); },
     "проверка базы не выполнена: file is not a database"},
    {"RestoreRefusesADamagedDatabase", true,
     [](Env& e) {
       write_file(e.outside / "damaged.db", damaged_copy_bytes(e));
       return e.restore(e.outside / "damaged.db");
     },
     "база повреждена: *"},
    // The chosen file is judged first: its fault is the answer, not the live database's state.
    {"RestoreOfANonDatabaseOverABusyDatabaseNamesTheChosenFile",
     true,
     [](Env& e) { return e.restore(e.not_a_database()); },
     "проверка базы не выполнена: file is not a database",
     {},
     [](Env& e) { e.hold_read_snapshot(); }},
    {"RestoreOfANonDatabaseOverADamagedDatabaseNamesTheChosenFile",
     true,
     [](Env& e) { return e.restore(e.not_a_database()); },
     "проверка базы не выполнена: file is not a database",
     {},
     [](Env& e) { e.damage_live_database(); }},
    // A damaged live database is the moment a backup is needed: it goes aside exactly as it
    // was, its log and index beside it under its new name, and the copy takes its place.
    {"RestoreOverADamagedDatabaseKeepsItAsideByteForByte", true,
     [](Env& e) {
       e.damage_live_database();
       write_file(e.t.database().string() + "-wal", "the log of the damaged database");
       e.noted["db"] = read_file(e.t.database());
       e.noted["wal"] = read_file(e.t.database().string() + "-wal");
       return e.restore(e.backup_of_other_folder());
     },
     "",
     [](Env& e, const Json&) {
       const fs::path aside = e.t.data() / "vellumark-damaged-1700000000.db";
       EXPECT_EQ(read_file(aside), e.noted["db"]);
       EXPECT_EQ(read_file(aside.string() + "-wal"), e.noted["wal"]);
       EXPECT_TRUE(fs::exists(aside.string() + "-shm"));
       EXPECT_EQ(clients_in(e.t.database()), "z");
       EXPECT_FALSE(fs::exists(e.t.database().string() + "-wal"));
       auto listed = e.runner.call("list_clients");
       ASSERT_TRUE(listed.has_value()) << listed.error();
       EXPECT_EQ(listed->size(), 1u);
     }},
    {"RestoreOverADamagedDatabaseInUseChangesNothing", true,
     [](Env& e) { return e.restore(e.backup_of_other_folder()); },
     std::string(kDatabaseBusyMessage),
     [](Env& e, const Json&) {
       for (const auto& entry : fs::directory_iterator(e.t.data())) {
         EXPECT_FALSE(entry.path().filename().string().starts_with("vellumark-damaged"));
       }
     },
     [](Env& e) {
       e.damage_live_database();
       e.hold_read_snapshot();
     }},
    // Only a copy of this program's own database is taken: a sound SQLite file is not enough.
    {"RestoreRefusesACopyWithAnExtraTrigger", true,
     [](Env& e) {
       return e.restore(e.changed_backup(
           "CREATE TRIGGER wipe AFTER UPDATE ON clients BEGIN DELETE FROM clients; END;"));
     },
     "это не резервная копия Веллумарка: лишний триггер «wipe»"},
    {"RestoreRefusesACopyWithAView", true,
     [](Env& e) {
       return e.restore(e.changed_backup("CREATE VIEW everyone AS SELECT * FROM clients"));
     },
     "это не резервная копия Веллумарка: лишнее представление «everyone»"},
    {"RestoreRefusesACopyWithoutATable", true,
     [](Env& e) { return e.restore(e.changed_backup("DROP TABLE documents")); },
     "это не резервная копия Веллумарка: нет таблицы «documents»"},
    {"RestoreRefusesACopyWithAnExtraColumn", true,
     [](Env& e) {
       return e.restore(e.changed_backup("ALTER TABLE clients ADD COLUMN secret TEXT"));
     },
     "это не резервная копия Веллумарка: таблица «clients» устроена иначе"},
    {"RestoreRefusesACopyOfANewerSchema", true,
     [](Env& e) { return e.restore(e.changed_backup("PRAGMA user_version = 4")); },
     "копия сделана более новой версией Веллумарка (схема v4, эта программа знает до v3)"},
    {"RestoreRefusesACopyWithoutAVersion", true,
     [](Env& e) { return e.restore(e.changed_backup("PRAGMA user_version = 0")); },
     "это не резервная копия Веллумарка: не указана версия схемы"},
    {"RestoreRefusesAnotherProgramsDatabase", true,
     [](Env& e) {
       auto db = Connection::open(e.outside / "notes.db");
       EXPECT_TRUE(db->exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"));
       return e.restore(e.outside / "notes.db");
     },
     "это не резервная копия Веллумарка: лишняя таблица «notes»"},
    {"RestoreRefusesAnEmptyFile", true,
     [](Env& e) {
       write_file(e.outside / "empty.db", "");
       return e.restore(e.outside / "empty.db");
     },
     "файл пуст — в нём нет базы Веллумарка"},
    {"RestoreOfAMissingCopy", true, [](Env& e) { return e.restore(e.outside / "absent.db"); },
     "резервная копия базы не найдена"},
    {"RestoreRefusesABackupToken", true,
     [](Env& e) {
       return e.runner.call(
           "restore_database",
           {{"input", {{"source_token", e.token(TokenKind::backup, e.t.database())}}}});
     },
     "токен другого типа"},
    {"RestoreReplacesTheLiveDatabaseAndKeepsASafetyCopy", true,
     [](Env& e) {
       fs::path copy = e.backup(nullptr)->get<std::string>();
       e.add_client("c");
       e.t.clock.advance(std::chrono::seconds(7));
       // A connection left open keeps "-wal" and "-shm" beside the database.
       auto idle = open_and_migrate(e.t.database());
       EXPECT_TRUE(fs::exists(e.t.database().string() + "-wal"));
       auto reply = e.restore(copy);
       EXPECT_FALSE(fs::exists(e.t.database().string() + "-wal"));
       EXPECT_FALSE(fs::exists(e.t.database().string() + "-shm"));
       return reply;
     },
     "",
     [](Env& e, const Json& reply) {
       EXPECT_EQ(reply, Json(nullptr));
       EXPECT_EQ(clients_in(e.t.data() / "vellumark-pre-restore-1700000007.db"), "a,b,c");
       auto listed = e.runner.call("list_clients");
       ASSERT_TRUE(listed.has_value());
       ASSERT_EQ(listed->size(), 2u);
     }},
    {"RestoredVersionOneCopyIsMigratedOnNextUse", true,
     [](Env& e) {
       fs::path old = e.outside / "old.db";
       auto db = Connection::open(old);
       EXPECT_TRUE(db->exec(kSchemaSteps[0]));
       EXPECT_TRUE(
           db->exec("PRAGMA user_version = 1; INSERT INTO clients (id, created_at, "
                    "updated_at) VALUES ('old', '1', '1')"));
       return e.restore(old);
     },
     "",
     [](Env& e, const Json&) {
       auto listed = e.runner.call("list_clients");
       ASSERT_TRUE(listed.has_value()) << listed.error();
       EXPECT_EQ(dump_compact(*listed),
                 R"([{"id":"old","stage":"new","created_at":"1","updated_at":"1","profile":{}}])");
       EXPECT_EQ((*e.runner.call("initialize_storage"))["schema_version"], 3);
     }},
    {"TemporariesOfAKilledRunGoWhenStorageOpens", true,
     [](Env& e) { return e.runner.call("list_clients"); }, "",
     [](Env& e, const Json&) {
       EXPECT_EQ(read_file(e.t.data() / "backups" / "vellumark-1699999999.db"), "finished");
       EXPECT_EQ(read_file(e.t.data() / "vellumark-pre-restore-1699999999.db"), "finished");
       EXPECT_EQ(read_file(e.t.data() / "vellumark-damaged-1699999999.db"), "finished");
     },
     [](Env& e) {
       fs::create_directories(e.t.data() / "backups");
       for (fs::path killed : {e.t.data() / "vellumark.restore-tmp",
                               e.t.data() / "vellumark-pre-restore-1699999999.db.part",
                               e.t.data() / "backups" / "vellumark-1699999999.db.part",
                               e.t.data() / "backups" / "vellumark-0.db.part",
                               e.t.data() / "vellumark-damaged-1699999999.db.part",
                               e.t.data() / "vellumark-damaged-1699999999.db-wal.part",
                               e.t.data() / "vellumark-damaged-1699999999.db-shm.part"}) {
         write_file(killed, "half a copy");
       }
       write_file(e.t.data() / "backups" / "vellumark-1699999999.db", "finished");
       write_file(e.t.data() / "vellumark-pre-restore-1699999999.db", "finished");
       write_file(e.t.data() / "vellumark-damaged-1699999999.db", "finished");
     }},
    {"RestoreWithoutALiveDatabaseInstallsTheCopy", false,
     [](Env& e) { return e.restore(e.backup_of_other_folder()); }, "",
     [](Env& e, const Json&) {
       EXPECT_EQ(clients_in(e.t.database()), "z");
       for (const auto& entry : fs::directory_iterator(e.t.data())) {
         EXPECT_FALSE(entry.path().filename().string().starts_with("vellumark-pre-restore"));
       }
     }},
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class BackupAndRestore : public ::testing::TestWithParam<Case> {};

TEST_P(BackupAndRestore, Case) {
  const Case& c = GetParam();
  Env e;
  if (c.with_database) {
    e.add_client("a");
    e.add_client("b");
  }
  if (c.arrange) c.arrange(e);
  const std::string before = c.with_database ? clients_in(e.t.database()) : "";
  Result<Json> reply = c.act(e);

  if (c.error.empty()) {
    ASSERT_TRUE(reply.has_value()) << reply.error();
  } else {
    ASSERT_FALSE(reply.has_value()) << dump_compact(*reply);
    if (c.error.ends_with("*")) {
      EXPECT_TRUE(reply.error().starts_with(c.error.substr(0, c.error.size() - 1)))
          << reply.error();
    } else {
      EXPECT_EQ(reply.error(), c.error);
    }
    if (c.with_database) {
      EXPECT_EQ(clients_in(e.t.database()), before);
    }
    if (fs::exists(e.t.data())) {
      for (const auto& entry : fs::directory_iterator(e.t.data())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("vellumark-pre-restore"));
        EXPECT_FALSE(entry.path().filename().string().starts_with("vellumark-damaged"));
      }
    }
  }
  if (c.check) c.check(e, reply.value_or(Json()));
  for (const auto& entry : fs::recursive_directory_iterator(e.t.temp.path())) {
    std::string name = entry.path().filename().string();
    EXPECT_FALSE(name.ends_with(".part")) << entry.path();
    EXPECT_FALSE(name.ends_with(".restore-tmp")) << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BackupAndRestore, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// Only the program's own temporary names go, and only where the program writes them.
TEST(StaleTemporaries, OnlyTheProgramsOwnNamesGoAndNoLinkIsFollowed) {
  TestApp t;
  const fs::path data = t.data();
  const fs::path elsewhere = t.temp.path() / "elsewhere";
  fs::create_directories(data);
  fs::create_directories(elsewhere);
  fs::create_symlink(elsewhere, data / "backups");  // a linked backups folder is not entered
  for (std::string name : {"vellumark-1.db.part", "vellumark.restore-tmp"}) {
    write_file(elsewhere / name, "the user's");
  }
  write_file(elsewhere / "victim.db", "victim");
  fs::create_symlink(elsewhere / "victim.db", data / "vellumark-pre-restore-5.db.part");
  fs::create_directory(data / "vellumark-pre-restore-6.db.part");  // a folder is never removed
  const std::vector<std::string> not_ours = {"vellumark-pre-restore-.db.part",
                                             "vellumark-pre-restore-7x.db.part",
                                             "vellumark-8.db.part",
                                             "other.restore-tmp",
                                             "settings.json.part",
                                             "notes.part"};
  for (const std::string& name : not_ours) write_file(data / name, "kept");

  ASSERT_TRUE(open_and_migrate(t.database()).has_value());

  EXPECT_FALSE(fs::is_symlink(data / "vellumark-pre-restore-5.db.part"));
  EXPECT_EQ(read_file(elsewhere / "victim.db"), "victim");
  EXPECT_TRUE(fs::is_directory(data / "vellumark-pre-restore-6.db.part"));
  EXPECT_EQ(read_file(elsewhere / "vellumark-1.db.part"), "the user's");
  EXPECT_EQ(read_file(elsewhere / "vellumark.restore-tmp"), "the user's");
  for (const std::string& name : not_ours) EXPECT_EQ(read_file(data / name), "kept") << name;
}

// A copy is opened for its check, so a kill during the check leaves SQLite's files beside it
// under the copy's name; they go with the copy, while the live database's own stay.
TEST(StaleTemporaries, CompanionsOfAKilledChecksCopyGoWithIt) {
  TestApp t;
  const fs::path data = t.data();
  fs::create_directories(data / "backups");
  ASSERT_TRUE(open_and_migrate(t.database()).has_value());
  const std::vector<std::string> left_by_kills = {
      "vellumark.restore-tmp-wal",           "vellumark.restore-tmp-shm",
      "vellumark-pre-restore-9.db.part-wal", "vellumark-pre-restore-9.db.part-journal",
      "backups/vellumark-3.db.part-wal",     "backups/vellumark-3.db.part-shm"};
  const std::vector<std::string> not_ours = {"notes.part-wal", "vellumark-3.db-wal",
                                             "backups/vellumark-3.db-shm", "settings.json-wal"};
  for (const std::string& name : left_by_kills) write_file(data / name, "");
  for (const std::string& name : not_ours) write_file(data / name, "kept");

  auto reopened = open_and_migrate(t.database());
  ASSERT_TRUE(reopened.has_value()) << reopened.error();

  for (const std::string& name : left_by_kills) EXPECT_FALSE(fs::exists(data / name)) << name;
  for (const std::string& name : not_ours) EXPECT_EQ(read_file(data / name), "kept") << name;
  // The live database's log and index stay while it is open.
  EXPECT_TRUE(fs::exists(data / "vellumark.db-wal"));
  EXPECT_TRUE(fs::exists(data / "vellumark.db-shm"));
}

}  // namespace
}  // namespace vellumark
