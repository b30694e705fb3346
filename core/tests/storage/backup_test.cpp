// Backup and restore through their commands, one case per row: every row runs on a fresh data
// folder holding clients "a" and "b", and after every row no ".part" or "restore-tmp" file is
// left anywhere, a refused request leaves the live database as it was, and every file chosen for
// a restore, with its "-wal" and "-shm", is byte for byte as it was before (a restore only reads
// it).

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/failure_checks.h"
#include "base/process.h"
#include "base/temp_dir.h"
#include "base/unwritable_folder.h"
#include "commands/command_runner.h"
#include "dispatch/file_tokens.h"
#include "storage/backup_fixture.h"
#include "storage/database.h"
#include "storage/database_checks.h"
#include "storage/restore.h"
#include "storage/sqlite_shell.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

using test_support::BackupEnv;
using test_support::build_database_at_version;
using test_support::bytes_at;
using test_support::clients_in;
using test_support::copy_at_version;
using test_support::damaged_copy_bytes;
using test_support::kTornClients;
using test_support::name_super_journal;
using test_support::read_file;
using test_support::torn_copy;
using test_support::write_file;

namespace fs = std::filesystem;

bool mode_is_private(const fs::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 && (info.st_mode & 0777) == 0600;
}

// The clients of the live database that a rolled-back torn copy gives: all of them at "new".
void expect_torn_copy_rolled_back(BackupEnv& e) {
  auto db = Connection::open(e.t.database());
  EXPECT_EQ(*db->query_int("SELECT count(*) FROM clients WHERE stage = 'new' AND profile_json <> "
                           "'{}' OR id IN ('a', 'b')"),
            kTornClients + 2);
  EXPECT_EQ(*db->query_int("SELECT count(*) FROM clients"), kTornClients + 2);
  EXPECT_FALSE(fs::exists(e.t.database().string() + "-journal"));
}

// The program's tables, in the order its first schema step makes them.
const char* const kProgramTables[] = {
    "schema_migrations",   "clients",    "persons",     "documents",
    "credit_applications", "bank_packs", "submissions", "audit_events"};

// A copy of the program's database at schema `version`, doctored: a trigger named like the
// program's table `table`, which deletes every other client at the next change, listed in the
// schema before that table (right after the table it watches), where a check that knew schema
// entries by their names alone found only the table. The copy is sound otherwise.
fs::path copy_with_trigger_named_like(BackupEnv& e, const std::string& table, int version) {
  const fs::path copy = e.outside / ("trigger-" + table + ".db");
  build_database_at_version(copy, version);
  const std::string watched = table == "clients" ? "documents" : "clients";
  {
    auto db = Connection::open(copy);
    EXPECT_TRUE(db->exec(fmt::format(
        "CREATE TRIGGER \"{0}\" AFTER UPDATE ON {1} BEGIN "
        "DELETE FROM clients WHERE id <> NEW.id; END;"
        "PRAGMA writable_schema = ON;"
        "CREATE TEMP TABLE listed AS SELECT * FROM sqlite_schema ORDER BY rowid;"
        "DELETE FROM sqlite_schema;"
        "INSERT INTO sqlite_schema SELECT * FROM listed WHERE type = 'table' AND name = '{1}';"
        "INSERT INTO sqlite_schema SELECT * FROM listed WHERE type = 'trigger';"
        "INSERT INTO sqlite_schema SELECT * FROM listed "
        "WHERE type <> 'trigger' AND NOT (type = 'table' AND name = '{1}') ORDER BY rowid;",
        table, watched)));
  }
  auto db = Connection::open(copy);
  EXPECT_EQ(db->query_int(fmt::format(
                "SELECT (SELECT rowid FROM sqlite_schema WHERE type = 'trigger' AND name = '{0}') "
                "< (SELECT rowid FROM sqlite_schema WHERE type = 'table' AND name = '{0}')",
                table)),
            1);
  EXPECT_TRUE(check_integrity(*db));
  return copy;
}

// The damaged live database kept aside exactly as the row noted it: its bytes ("db"), its log's
// ("wal") and its index's ("shm"; none kept when none was noted), with the other folder's copy
// ("z") in its place.
void expect_kept_as_noted(BackupEnv& e) {
  const fs::path aside = e.t.data() / "vellumark-damaged-1700000000.db";
  EXPECT_EQ(read_file(aside), e.noted["db"]);
  EXPECT_EQ(read_file(aside.string() + "-wal"), e.noted["wal"]);
  if (e.noted.contains("shm")) {
    EXPECT_EQ(read_file(aside.string() + "-shm"), e.noted["shm"]);
  } else {
    EXPECT_FALSE(fs::exists(aside.string() + "-shm"));  // none was there to keep
  }
  EXPECT_EQ(clients_in(e.t.database()), "z");
}

struct Case {
  std::string name;
  bool with_database;  // clients "a" and "b" exist before the action
  std::function<Result<Json>(BackupEnv&)> act;
  std::string error;  // the expected failure text (a prefix when it ends in "*"); "" = success
  std::function<void(BackupEnv&, const Json&)> check = {};  // further expectations
  std::function<void(BackupEnv&)> arrange = {};             // runs before the database is noted
};

const Case kCases[] = {
    {"AutomaticBackupIsNamedByTheClock", true, [](BackupEnv& e) { return e.backup(nullptr); }, "",
     [](BackupEnv& e, const Json& reply) {
       fs::path expected = e.t.data() / "backups" / "vellumark-1700000000.db";
       EXPECT_EQ(reply, Json(expected.string()));
       EXPECT_EQ(clients_in(expected), "a,b");
       EXPECT_TRUE(mode_is_private(expected));
     }},
    {"ChosenTargetThroughABackupToken", true,
     [](BackupEnv& e) {
       return e.backup(e.token(TokenKind::backup, e.outside / "new" / "копия.db"));
     },
     "",
     [](BackupEnv& e, const Json& reply) {
       EXPECT_EQ(reply, Json((e.outside / "new" / "копия.db").string()));
       EXPECT_EQ(clients_in(e.outside / "new" / "копия.db"), "a,b");
     }},
    {"LinksAtThePartAndTargetNamesAreReplacedNotFollowed", true,
     [](BackupEnv& e) {
       write_file(e.outside / "victim.txt", "victim");
       fs::create_symlink(e.outside / "victim.txt", e.outside / "copy.db.part");
       fs::create_symlink(e.outside / "victim.txt", e.outside / "copy.db");
       return e.backup(e.token(TokenKind::backup, e.outside / "copy.db"));
     },
     "",
     [](BackupEnv& e, const Json&) {
       EXPECT_EQ(read_file(e.outside / "victim.txt"), "victim");
       EXPECT_FALSE(fs::is_symlink(e.outside / "copy.db"));
       EXPECT_EQ(clients_in(e.outside / "copy.db"), "a,b");
       EXPECT_TRUE(mode_is_private(e.outside / "copy.db"));
     }},
    {"BackupRefusesARestoreToken", true,
     [](BackupEnv& e) { return e.backup(e.token(TokenKind::restore, e.outside / "x.db")); },
     "токен другого типа", [](BackupEnv& e, const Json&) { EXPECT_TRUE(fs::is_empty(e.outside)); }},
    {"BackupRefusesAReservedName", true,
     [](BackupEnv& e) { return e.backup(e.token(TokenKind::backup, e.outside / "Con.db")); },
     "имя: зарезервировано Windows",
     [](BackupEnv& e, const Json&) { EXPECT_TRUE(fs::is_empty(e.outside)); }},
    {"BackupBeforeTheDatabaseExistsKeepsTheToken", false,
     [](BackupEnv& e) {
       std::string token = e.token(TokenKind::backup, e.outside / "x.db");
       auto reply = e.backup(token);
       EXPECT_TRUE(consume_token(token, TokenKind::backup, e.t.clock).has_value());
       return reply;
     },
     "база ещё не создана"},
    {"BackupOfABusyDatabaseCopiesNothing", true, [](BackupEnv& e) { return e.backup(nullptr); },
     std::string(kDatabaseBusyMessage),
     // Nor a folder for it: the base is checked before anything is made.
     [](BackupEnv& e, const Json&) { EXPECT_FALSE(fs::exists(e.t.data() / "backups")); },
     [](BackupEnv& e) { e.hold_read_snapshot(); }},
    {"RestoreOfABusyDatabaseChangesNothing",
     true,
     [](BackupEnv& e) { return e.restore(e.t.data() / "backups" / "vellumark-1700000000.db"); },
     std::string(kRestoreBusyMessage),
     {},
     [](BackupEnv& e) {
       ASSERT_TRUE(e.backup(nullptr).has_value());
       e.hold_read_snapshot();
     }},
    {"RestoreRefusesAFileThatIsNoDatabase", true,
     [](BackupEnv& e) { return e.restore(e.not_a_database()); },
     "проверка базы не выполнена: файл не является базой данных или повреждён"},
    {"RestoreRefusesADamagedDatabase", true,
     [](BackupEnv& e) {
       write_file(e.outside / "damaged.db", damaged_copy_bytes(e));
       return e.restore(e.outside / "damaged.db");
     },
     "база повреждена: *"},
    // The chosen file is judged first: its fault is the answer, not the live database's state.
    {"RestoreOfANonDatabaseOverABusyDatabaseNamesTheChosenFile",
     true,
     [](BackupEnv& e) { return e.restore(e.not_a_database()); },
     "проверка базы не выполнена: файл не является базой данных или повреждён",
     {},
     [](BackupEnv& e) { e.hold_read_snapshot(); }},
    {"RestoreOfANonDatabaseOverADamagedDatabaseNamesTheChosenFile",
     true,
     [](BackupEnv& e) { return e.restore(e.not_a_database()); },
     "проверка базы не выполнена: файл не является базой данных или повреждён",
     {},
     [](BackupEnv& e) { e.damage_live_database(); }},
    // A damaged live database is the moment a backup is needed: it goes aside exactly as it
    // was, its log and index beside it under its new name, and the copy takes its place.
    {"RestoreOverADamagedDatabaseKeepsItAsideByteForByte", true,
     [](BackupEnv& e) {
       e.damage_live_database();
       write_file(e.t.database().string() + "-wal", "the log of the damaged database");
       e.noted["db"] = read_file(e.t.database());
       e.noted["wal"] = read_file(e.t.database().string() + "-wal");
       return e.restore(e.backup_of_other_folder());
     },
     "",
     [](BackupEnv& e, const Json& reply) {
       EXPECT_EQ(reply, Json("Прежняя, повреждённая база сохранена рядом как была: "
                             "«vellumark-damaged-1700000000.db»."));
       expect_kept_as_noted(e);
       EXPECT_FALSE(fs::exists(e.t.database().string() + "-wal"));
       auto listed = e.runner.call("list_clients");
       ASSERT_TRUE(listed.has_value()) << listed.error();
       EXPECT_EQ(listed->size(), 1u);
     }},
    // A start on a base whose header is broken, with committed changes in its log, fails and
    // changes nothing: neither the failed opening nor the end of the session folds the log into
    // the damaged file or removes it. The restore then keeps the base aside as found, with its
    // log and its index as the restore found them.
    {"AStartOnABaseWithABrokenHeaderAndALogLeavesItAsFound", true,
     [](BackupEnv& e) {
       const fs::path db = e.t.database();
       const std::string log = db.string() + "-wal";
       EXPECT_TRUE(fold_log(db));
       // A changed card: its row's page goes into the log, the header's page does not.
       EXPECT_TRUE(e.runner.call(
           "upsert_client",
           {{"input", {{"id", "a"}, {"stage", "new"}, {"profile", {{"name", "Иванова"}}}}}}));
       EXPECT_GT(fs::file_size(log), 0u);
       std::string bytes = read_file(db);
       bytes.replace(0, 16, "no header here!!");
       write_file(db, bytes);
       e.noted["db"] = read_file(db);
       e.noted["wal"] = read_file(log);
       auto start = e.runner.call("list_clients");
       EXPECT_TRUE(!start.has_value() &&
                   tells(start.error(), "файл не является базой данных или повреждён",
                         "file is not a database"));
       close_storage(e.t.app);
       EXPECT_EQ(read_file(db), e.noted["db"]);
       EXPECT_EQ(read_file(log), e.noted["wal"]);
       e.noted["shm"] = read_file(db.string() + "-shm");
       return e.restore(e.backup_of_other_folder());
     },
     "", [](BackupEnv& e, const Json&) { expect_kept_as_noted(e); }},
    // No kept copy replaces another: a second in which a copy was already kept gives the next
    // one a name of its own, and so does a log left under a name.
    {"ADamagedBaseIsKeptUnderANameOfItsOwn", true,
     [](BackupEnv& e) {
       e.damage_live_database();
       e.noted["db"] = read_file(e.t.database());
       return e.restore(e.backup_of_other_folder());
     },
     "",
     [](BackupEnv& e, const Json&) {
       EXPECT_EQ(read_file(e.t.data() / "vellumark-damaged-1700000000.db"), "an earlier copy");
       EXPECT_EQ(read_file(e.t.data() / "vellumark-damaged-1700000000-2.db-wal"), "a stray log");
       EXPECT_FALSE(fs::exists(e.t.data() / "vellumark-damaged-1700000000-2.db"));
       EXPECT_EQ(read_file(e.t.data() / "vellumark-damaged-1700000000-3.db"), e.noted["db"]);
     },
     [](BackupEnv& e) {
       write_file(e.t.data() / "vellumark-damaged-1700000000.db", "an earlier copy");
       write_file(e.t.data() / "vellumark-damaged-1700000000-2.db-wal", "a stray log");
     }},
    {"TwoRestoresWithinOneSecondKeepBothEarlierBases", true,
     [](BackupEnv& e) {
       const fs::path other = e.backup_of_other_folder();
       EXPECT_TRUE(e.restore(other).has_value());
       e.add_client("y");
       return e.restore(other);
     },
     "",
     [](BackupEnv& e, const Json&) {
       EXPECT_EQ(clients_in(e.t.data() / "vellumark-pre-restore-1700000000.db"), "a,b");
       EXPECT_EQ(clients_in(e.t.data() / "vellumark-pre-restore-1700000000-2.db"), "y,z");
       EXPECT_TRUE(mode_is_private(e.t.data() / "vellumark-pre-restore-1700000000-2.db"));
       EXPECT_EQ(clients_in(e.t.database()), "z");
     }},
    // A log beside the chosen file belongs to it; when it cannot be read the file is refused
    // rather than taken without its newest changes.
    {"RestoreRefusesACopyWhoseLogCannotBeRead", true,
     [](BackupEnv& e) {
       fs::copy_file(e.backup(nullptr)->get<std::string>(), e.outside / "x.db");
       fs::create_directory(e.outside / "x.db-wal");
       return e.restore(e.outside / "x.db");
     },
     "журнал копии «x.db-wal» не читается: " + os_cause_text(EISDIR)},
    // SQLite opens no log or journal through a link, and so never opens a copy with such a link
    // beside it: the restore refuses it too, and says what to do.
    {"RestoreRefusesACopyWhoseLogIsALink", true,
     [](BackupEnv& e) {
       const fs::path copy = copy_at_version(e, kSchemaVersion);
       fs::rename(copy.string() + "-wal", e.outside / "moved log");
       fs::create_symlink(e.outside / "moved log", copy.string() + "-wal");
       return e.restore(copy);
     },
     "журнал копии «v" + std::to_string(kSchemaVersion) +
         ".db-wal» — ссылка на другой файл, и с ней копия не открывается: положите на место "
         "ссылки сам файл, на который она ведёт, и выберите копию снова"},
    {"RestoreRefusesACopyWhoseJournalIsALink", true,
     [](BackupEnv& e) {
       const fs::path copy = torn_copy(e, "torn.db");
       fs::rename(copy.string() + "-journal", e.outside / "moved journal");
       fs::create_symlink(e.outside / "moved journal", copy.string() + "-journal");
       return e.restore(copy);
     },
     "журнал копии «torn.db-journal» — ссылка на другой файл*"},
    {"RestoreOverADamagedDatabaseInUseChangesNothing", true,
     [](BackupEnv& e) { return e.restore(e.backup_of_other_folder()); },
     std::string(kRestoreBusyMessage),
     [](BackupEnv& e, const Json&) {
       for (const auto& entry : fs::directory_iterator(e.t.data())) {
         EXPECT_FALSE(entry.path().filename().string().starts_with("vellumark-damaged"));
       }
     },
     [](BackupEnv& e) {
       e.damage_live_database();
       e.hold_read_snapshot();
     }},
    // Only a copy of this program's own database is taken: a sound SQLite file is not enough.
    {"RestoreRefusesACopyWithAnExtraTrigger", true,
     [](BackupEnv& e) {
       return e.restore(e.changed_backup(
           "CREATE TRIGGER wipe AFTER UPDATE ON clients BEGIN DELETE FROM clients; END;"));
     },
     "это не резервная копия Веллумарка: лишний триггер «wipe»"},
    {"RestoreRefusesACopyWithAView", true,
     [](BackupEnv& e) {
       return e.restore(e.changed_backup("CREATE VIEW everyone AS SELECT * FROM clients"));
     },
     "это не резервная копия Веллумарка: лишнее представление «everyone»"},
    {"RestoreRefusesACopyWithoutATable", true,
     [](BackupEnv& e) { return e.restore(e.changed_backup("DROP TABLE documents")); },
     "это не резервная копия Веллумарка: нет таблицы «documents»"},
    {"RestoreRefusesACopyWithAnExtraColumn", true,
     [](BackupEnv& e) {
       return e.restore(e.changed_backup("ALTER TABLE clients ADD COLUMN secret TEXT"));
     },
     "это не резервная копия Веллумарка: таблица «clients» устроена иначе"},
    {"RestoreRefusesACopyOfANewerSchema", true,
     [](BackupEnv& e) { return e.restore(e.changed_backup("PRAGMA user_version = 5")); },
     "копия сделана более новой версией Веллумарка (схема v5, эта программа знает до v4)"},
    {"RestoreRefusesACopyWithoutAVersion", true,
     [](BackupEnv& e) { return e.restore(e.changed_backup("PRAGMA user_version = 0")); },
     "это не резервная копия Веллумарка: не указана версия схемы"},
    {"RestoreRefusesAnotherProgramsDatabase", true,
     [](BackupEnv& e) {
       auto db = Connection::open(e.outside / "notes.db");
       EXPECT_TRUE(db->exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"));
       return e.restore(e.outside / "notes.db");
     },
     "это не резервная копия Веллумарка: лишняя таблица «notes»"},
    {"RestoreRefusesACopyWhoseSchemaTreeIsBroken", true,
     [](BackupEnv& e) {
       fs::copy_file(e.backup(nullptr)->get<std::string>(), e.outside / "broken.db");
       std::string bytes = read_file(e.outside / "broken.db");
       bytes[100] = '\x01';  // the first page's kind: no kind of page at all
       write_file(e.outside / "broken.db", bytes);
       return e.restore(e.outside / "broken.db");
     },
     "проверка базы не выполнена: " + sqlite_cause_text(SQLITE_CORRUPT)},
    // SQLite reads only the pages a file's header counts: 64 MB of zeros after them (a hole on
    // disk) are neither copied in, nor carried into later copies.
    {"RestoreTakesAPaddedCopyOnlyAsFarAsItsPages", true,
     [](BackupEnv& e) {
       const fs::path copy = e.outside / "padded.db";
       fs::copy_file(e.backup(nullptr)->get<std::string>(), copy);
       e.noted["size"] = std::to_string(fs::file_size(copy));
       fs::resize_file(copy, fs::file_size(copy) + (64u << 20));
       return e.restore(copy);
     },
     "",
     [](BackupEnv& e, const Json&) {
       EXPECT_EQ(std::to_string(fs::file_size(e.t.database())), e.noted["size"]);
       EXPECT_EQ(clients_in(e.t.database()), "a,b");
     }},
    {"BackupsAndSafetyCopiesOfAPaddedBaseHoldOnlyItsPages", true,
     [](BackupEnv& e) {
       e.noted["size"] = std::to_string(fs::file_size(e.backup(nullptr)->get<std::string>()));
       // Padded once its log is folded in, so that no fold on the way cuts it.
       fs::resize_file(e.t.database(), fs::file_size(e.t.database()) + (64u << 20));
       e.noted["backup"] = e.backup(nullptr)->get<std::string>();
       return e.restore(e.backup_of_other_folder());
     },
     "",
     [](BackupEnv& e, const Json&) {
       EXPECT_EQ(std::to_string(fs::file_size(e.noted["backup"])), e.noted["size"]);
       const fs::path safety = e.t.data() / "vellumark-pre-restore-1700000000.db";
       EXPECT_EQ(std::to_string(fs::file_size(safety)), e.noted["size"]);
       EXPECT_EQ(clients_in(safety), "a,b");
     }},
    // SQLite reads a log up to its first frame that does not check out: garbage and 64 MB of
    // zeros after the frames are not copied, and the frames' transactions are all taken.
    {"RestoreTakesALogOnlyAsFarAsItsFrames", true,
     [](BackupEnv& e) {
       const fs::path copy = copy_at_version(e, kSchemaVersion);
       const fs::path log = copy.string() + "-wal";
       write_file(log, read_file(log) + std::string(3 * (24 + 4096), 'Z'));
       fs::resize_file(log, fs::file_size(log) + (64u << 20));
       return e.restore(copy);
     },
     "", [](BackupEnv& e, const Json&) { EXPECT_EQ(clients_in(e.t.database()), "new,old"); }},
    // A log beside the live database that cannot be removed would be read into the restored
    // file: the restore stops before the replacement.
    {"RestoreStopsBeforeTheReplacementWhenAnOldLogCannotBeRemoved", false,
     [](BackupEnv& e) {
       fs::create_directories(e.t.database().string() + "-wal");
       return e.restore(e.backup_of_other_folder());
     },
     "база не заменена: рядом с ней лежит «vellumark.db-wal», и его не удаётся убрать: *",
     [](BackupEnv& e, const Json&) { EXPECT_FALSE(fs::exists(e.t.database())); }},
    {"RestoreRefusesAnEmptyFile", true,
     [](BackupEnv& e) {
       write_file(e.outside / "empty.db", "");
       return e.restore(e.outside / "empty.db");
     },
     "файл пуст — в нём нет базы Веллумарка"},
    {"RestoreOfAMissingCopy", true, [](BackupEnv& e) { return e.restore(e.outside / "absent.db"); },
     "резервная копия базы не найдена"},
    {"RestoreRefusesABackupToken", true,
     [](BackupEnv& e) {
       return e.runner.call(
           "restore_database",
           {{"input", {{"source_token", e.token(TokenKind::backup, e.t.database())}}}});
     },
     "токен другого типа"},
    {"RestoreReplacesTheLiveDatabaseAndKeepsASafetyCopy", true,
     [](BackupEnv& e) {
       fs::path copy = e.backup(nullptr)->get<std::string>();
       e.add_client("c");
       e.t.clock.advance(std::chrono::seconds(7));
       // A program killed before the end of its session leaves "-wal" and "-shm" beside it.
       {
         auto killed = open_and_migrate(e.t.database());
         EXPECT_TRUE(killed->keep_log_on_close());
       }
       EXPECT_TRUE(fs::exists(e.t.database().string() + "-wal"));
       EXPECT_TRUE(fs::exists(e.t.database().string() + "-shm"));
       auto reply = e.restore(copy);
       EXPECT_FALSE(fs::exists(e.t.database().string() + "-wal"));
       EXPECT_FALSE(fs::exists(e.t.database().string() + "-shm"));
       return reply;
     },
     "",
     [](BackupEnv& e, const Json& reply) {
       EXPECT_EQ(reply,
                 Json("Прежняя база сохранена рядом: «vellumark-pre-restore-1700000007.db»."));
       EXPECT_EQ(clients_in(e.t.data() / "vellumark-pre-restore-1700000007.db"), "a,b,c");
       auto listed = e.runner.call("list_clients");
       ASSERT_TRUE(listed.has_value());
       ASSERT_EQ(listed->size(), 2u);
     }},
    {"RestoredVersionOneCopyIsMigratedOnNextUse", true,
     [](BackupEnv& e) {
       fs::path old = e.outside / "old.db";
       auto db = Connection::open(old);
       EXPECT_TRUE(db->exec(kSchemaSteps[0]));
       EXPECT_TRUE(
           db->exec("PRAGMA user_version = 1; INSERT INTO clients (id, created_at, "
                    "updated_at) VALUES ('old', '1', '1')"));
       return e.restore(old);
     },
     "",
     [](BackupEnv& e, const Json&) {
       auto listed = e.runner.call("list_clients");
       ASSERT_TRUE(listed.has_value()) << listed.error();
       EXPECT_EQ(dump_compact(*listed),
                 R"([{"id":"old","stage":"new","created_at":"1","updated_at":"1","profile":{}}])");
       EXPECT_EQ((*e.runner.call("initialize_storage"))["schema_version"], kSchemaVersion);
     }},
    {"TemporariesOfAKilledRunGoWhenStorageOpens", true,
     [](BackupEnv& e) { return e.runner.call("list_clients"); }, "",
     [](BackupEnv& e, const Json&) {
       EXPECT_EQ(read_file(e.t.data() / "backups" / "vellumark-1699999999.db"), "finished");
       EXPECT_EQ(read_file(e.t.data() / "vellumark-pre-restore-1699999999.db"), "finished");
       EXPECT_EQ(read_file(e.t.data() / "vellumark-damaged-1699999999.db"), "finished");
     },
     [](BackupEnv& e) {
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
    // A copy taken while a writer was in the middle of a transaction: SQLite rolls the
    // unfinished transaction back before it reads the file, and so does the restore.
    {"RestoreRollsBackTheTransactionOfAHotJournal", true,
     [](BackupEnv& e) { return e.restore(torn_copy(e, "torn.db")); }, "",
     [](BackupEnv& e, const Json&) { expect_torn_copy_rolled_back(e); }},
    // SQLite would read the file a journal names as the super-journal of a transaction over
    // several databases and delete it: the rollback on the copy touches no such file.
    {"RestoreRollsBackAJournalThatNamesASuperJournalAndLeavesThatFile", true,
     [](BackupEnv& e) {
       const fs::path copy = torn_copy(e, "super.db");
       write_file(e.outside / "notes.txt", "the broker's notes");
       name_super_journal(copy.string() + "-journal", (e.outside / "notes.txt").string());
       return e.restore(copy);
     },
     "",
     [](BackupEnv& e, const Json&) {
       expect_torn_copy_rolled_back(e);
       EXPECT_EQ(read_file(e.outside / "notes.txt"), "the broker's notes");
     }},
    // A link is read as SQLite reads it: the log beside the file it leads to is the copy's.
    {"RestoreOfALinkTakesTheLogBesideItsTarget", true,
     [](BackupEnv& e) {
       const fs::path copy = copy_at_version(e, kSchemaVersion);
       fs::create_directories(e.outside / "desktop");
       fs::create_symlink(copy, e.outside / "desktop" / "link.db");
       return e.restore(e.outside / "desktop" / "link.db");
     },
     "", [](BackupEnv& e, const Json&) { EXPECT_EQ(clients_in(e.t.database()), "new,old"); }},
    // ... and nothing beside the link: a log there is not the copy's.
    {"RestoreOfALinkLeavesALogBesideTheLink", true,
     [](BackupEnv& e) {
       const fs::path copy = copy_at_version(e, kSchemaVersion);
       fs::create_directories(e.outside / "target");
       fs::copy_file(copy, e.outside / "target" / "main-only.db");
       fs::create_symlink(e.outside / "target" / "main-only.db", e.outside / "link.db");
       fs::copy_file(copy.string() + "-wal", e.outside / "link.db-wal");
       return e.restore(e.outside / "link.db");
     },
     "", [](BackupEnv& e, const Json&) { EXPECT_EQ(clients_in(e.t.database()), "old"); }},
    {"RestoreOfALinkThatLeadsNowhere", true,
     [](BackupEnv& e) {
       fs::create_symlink(e.outside / "gone.db", e.outside / "link.db");
       return e.restore(e.outside / "link.db");
     },
     "резервная копия базы не найдена"},
    {"RestoreWithoutALiveDatabaseInstallsTheCopy", false,
     [](BackupEnv& e) { return e.restore(e.backup_of_other_folder()); }, "",
     [](BackupEnv& e, const Json& reply) {
       EXPECT_EQ(reply, Json("Прежней базы не было."));
       EXPECT_EQ(clients_in(e.t.database()), "z");
       for (const auto& entry : fs::directory_iterator(e.t.data())) {
         EXPECT_FALSE(entry.path().filename().string().starts_with("vellumark-pre-restore"));
       }
     }},
};

// Copies of the program's backup, each changed by `sql` in a way that a check which evaluated the
// file would pay for in minutes and gigabytes (a value of 400 MB built for every row), refused
// for `reason` by the schema's comparison, before anything of the file is evaluated. Each
// constraint and expression is false for the rows, so a check that ran them first would answer
// with the damage or with the value's length instead.
const struct {
  const char* name;
  const char* sql;
  const char* reason;
} kCostlySchemas[] = {
    {"ATableWhoseCheckBuildsHugeValues",
     "CREATE TABLE notes (x); INSERT INTO notes VALUES (1), (2); PRAGMA writable_schema = ON; "
     "UPDATE sqlite_schema SET sql = 'CREATE TABLE notes (x CHECK "
     "(length(hex(zeroblob(200000000))) < 0))' WHERE name = 'notes';",
     "лишняя таблица «notes»"},
    {"AProgramTableGivenACheckThatBuildsHugeValues",
     "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, 'id TEXT PRIMARY "
     "KEY', 'id TEXT PRIMARY KEY CHECK (length(hex(zeroblob(200000000))) < 0)') WHERE name = "
     "'clients';",
     "таблица «clients» устроена иначе"},
    {"AnIndexOnAnExpressionThatBuildsHugeValues",
     "CREATE INDEX by_size ON clients (stage); PRAGMA writable_schema = ON; UPDATE sqlite_schema "
     "SET sql = 'CREATE INDEX by_size ON clients (length(hex(zeroblob(200000000))))' WHERE name = "
     "'by_size';",
     "лишний индекс «by_size»"},
    {"AGeneratedColumnThatBuildsHugeValues",
     "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, 'created_at TEXT "
     "NOT NULL,', 'created_at TEXT NOT NULL, huge TEXT GENERATED ALWAYS AS "
     "(hex(zeroblob(200000000))) VIRTUAL NOT NULL,') WHERE name = 'clients';",
     "таблица «clients» устроена иначе"},
    // SQLite parses a schema in more than linear time: 20,000 tables take it seconds, a million
    // hours. The size of the schema table is read from the file before SQLite reads any of it.
    {"ASchemaOfTwentyThousandTablesUnparsed",
     "PRAGMA writable_schema = ON; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
     "WHERE i < 20000) INSERT INTO sqlite_schema SELECT 'table', 't' || i, 't' || i, 2, 'CREATE "
     "TABLE t' || i || ' (a)' FROM n;",
     "в файле намного больше таблиц и индексов, чем в базе Веллумарка"},
};

// The rows above, and the rows of every schema version and of every table of the program.
std::vector<Case> all_cases() {
  std::vector<Case> cases(std::begin(kCases), std::end(kCases));
  // What the program made at any schema version, its log included, is taken and brought up to
  // date by the next database command.
  for (int version = 1; version <= kSchemaVersion; ++version) {
    cases.push_back(
        {fmt::format("RestoresTheProgramsDatabaseOfVersion{}WithItsLog", version), true,
         [version](BackupEnv& e) { return e.restore(copy_at_version(e, version)); }, "",
         [](BackupEnv& e, const Json&) {
           EXPECT_EQ(clients_in(e.t.database()), "new,old");
           EXPECT_EQ(clients_in(e.t.data() / "vellumark-pre-restore-1700000000.db"), "a,b");
           auto listed = e.runner.call("list_clients");
           ASSERT_TRUE(listed.has_value()) << listed.error();
           EXPECT_EQ(listed->size(), 2u);
           EXPECT_EQ((*e.runner.call("initialize_storage"))["schema_version"], kSchemaVersion);
         }});
  }
  for (const auto& costly : kCostlySchemas) {
    cases.push_back(
        {fmt::format("RestoreRefuses{}", costly.name), true,
         [sql = std::string(costly.sql)](BackupEnv& e) { return e.restore(e.changed_backup(sql)); },
         fmt::format("это не резервная копия Веллумарка: {}", costly.reason)});
  }
  // A trigger is never taken, whatever its name and wherever the schema lists it.
  for (const char* table : kProgramTables) {
    for (int version : {1, kSchemaVersion}) {
      cases.push_back(
          {fmt::format("RestoreRefusesATriggerNamedLike_{}_AtVersion{}", table, version), true,
           [table = std::string(table), version](BackupEnv& e) {
             return e.restore(copy_with_trigger_named_like(e, table, version));
           },
           fmt::format("это не резервная копия Веллумарка: лишний триггер «{}»", table)});
    }
  }
  return cases;
}

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class BackupAndRestore : public ::testing::TestWithParam<Case> {};

TEST_P(BackupAndRestore, Case) {
  const Case& c = GetParam();
  BackupEnv e;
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
      EXPECT_TRUE(reply.error().text.starts_with(c.error.substr(0, c.error.size() - 1)))
          << reply.error();
    } else {
      EXPECT_EQ(reply.error().text, c.error);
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
    EXPECT_EQ(name.find(".part"), std::string::npos) << entry.path();
    EXPECT_EQ(name.find(".restore-tmp"), std::string::npos) << entry.path();
  }
  for (const auto& [file, bytes] : e.chosen) {
    EXPECT_EQ(bytes_at(file), bytes) << file << " was changed by a restore that chose it";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BackupAndRestore, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

// Every file in `folder` with its bytes, as one text.
std::string files_in(const fs::path& folder) {
  std::string listed;
  for (const auto& entry : fs::directory_iterator(folder)) {
    listed += entry.path().filename().string() + ": " + bytes_at(entry.path()).value_or("") + "\n";
  }
  return listed;
}

// Another process that has the live database open, reading, writing or idle after a read: a
// restore through the command then would leave it with the replaced file, and what it writes
// afterwards would be lost. The restore refuses, and changes nothing in the data folder; what
// the process writes afterwards is in the database the program reads. Once the process has
// ended, the same restore goes ahead.
TEST(RestoreWhileAnotherProcessHasTheDatabase, RefusesAndChangesNothing) {
  const struct {
    std::string name;
    std::string first, then;  // what the process runs before the restore, and after it
  } cases[] = {
      {"a reader in its transaction", "BEGIN; SELECT count(*) FROM clients;",
       "INSERT INTO clients (id, created_at, updated_at) VALUES ('later', '1', '1'); COMMIT;"},
      {"a connection idle after a read", "SELECT count(*) FROM clients;",
       "INSERT INTO clients (id, created_at, updated_at) VALUES ('later', '1', '1');"},
      {"a writer in its transaction",
       "BEGIN IMMEDIATE; INSERT INTO clients (id, created_at, updated_at) VALUES ('later', '1', "
       "'1');",
       "COMMIT;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BackupEnv e;
    e.add_client("a");
    e.add_client("b");
    const fs::path other = e.backup_of_other_folder();
    // As a session's end leaves it: the log folded in, which no reader's snapshot then needs.
    ASSERT_TRUE(fold_log(e.t.database()));
    test_support::SqliteShell process(e.t.database());
    ASSERT_TRUE(process.run(c.first));
    const std::string before = files_in(e.t.data());

    auto refused = e.restore(other);
    ASSERT_FALSE(refused.has_value()) << dump_compact(*refused);
    EXPECT_EQ(refused.error().text, kRestoreBusyMessage);
    EXPECT_EQ(files_in(e.t.data()), before);

    ASSERT_TRUE(process.run(c.then));
    EXPECT_EQ(process.finish(), 0);
    EXPECT_EQ(clients_in(e.t.database()), "a,b,later");
    auto listed = e.runner.call("list_clients");
    ASSERT_TRUE(listed.has_value()) << listed.error();
    EXPECT_EQ(listed->size(), 3u);

    auto restored = e.restore(other);
    ASSERT_TRUE(restored.has_value()) << restored.error();
    EXPECT_EQ(clients_in(e.t.database()), "z");
    EXPECT_EQ(clients_in(e.t.data() / "vellumark-pre-restore-1700000000.db"), "a,b,later");
  }
}

// A restore's room is what it writes: a log's pages twice (the log's copy, then its pages folded
// into the copy of the file). On a disk of 60 MB of its own, a copy whose log holds 40 MB of
// cards is refused through the command before anything is written, telling how much it needs,
// where counting the log once let it start and run out of room in the fold; one whose log holds
// 24 MB fits and is restored. The command runs in a process of its own, which makes the disk.
TEST(RestoreOnASmallDisk, CountsTheLogsPagesTwice) {
  BackupEnv e;
  e.add_client("a");
  e.add_client("b");
  const struct {
    int megabytes;
    std::string begins, ends;  // the answer's beginning and end
  } cases[] = {
      {40, "на диске не хватает места для восстановления: нужно 8",
       " МБ, свободно 60 МБ — освободите место и повторите"},
      {24, "\"Прежней базы не было.\"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.megabytes);
    const fs::path copy = test_support::copy_with_log_of(e, c.megabytes);
    EXPECT_LE(fs::file_size(copy), 64u << 10);
    TempDir data;
    const Json input = {{"input", {{"source_token", "restore-token:" + copy.string()}}}};
    auto run = run_process({VELLUMARK_COMMAND_PROBE,
                            {"small-disk", data.path().string(), data.path().string(),
                             "restore_database", input.dump(), std::to_string(60u << 20)}});
    ASSERT_TRUE(run.has_value()) << run.error();
    EXPECT_NE(run->exit_code, test_support::kSettingFailed) << run->err;
    EXPECT_TRUE(run->out.starts_with(c.begins) && run->out.ends_with(c.ends))
        << run->out << run->err;
  }
}

}  // namespace
}  // namespace vellumark
