// Backup and restore through their commands, one case per row: every row runs on a fresh data
// folder holding clients "a" and "b", and after every row no ".part" or "restore-tmp" file is
// left anywhere, a refused request leaves the live database as it was, and every file chosen for
// a restore, with its "-wal" and "-shm", is byte for byte as it was before (a restore only reads
// it).

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "base/failure_checks.h"
#include "base/process.h"
#include "base/sha256.h"
#include "base/temp_dir.h"
#include "base/unwritable_folder.h"
#include "commands/command_runner.h"
#include "dispatch/file_tokens.h"
#include "storage/database.h"
#include "storage/database_checks.h"
#include "storage/restore.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

using test_support::build_database_at_version;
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

// What is at `path`, short enough for a test's output: a file's size and digest, "<not a file>"
// for something else, nullopt for nothing.
std::optional<std::string> bytes_at(const fs::path& path) {
  std::error_code error;
  fs::file_status status = fs::symlink_status(path, error);
  if (!fs::exists(status)) return std::nullopt;
  if (!fs::is_regular_file(status)) return "<not a file>";
  const std::string bytes = read_file(path);
  Sha256 digest;
  digest.update(std::span<const char>(bytes));
  return fmt::format("{} bytes, SHA-256 {}", bytes.size(), digest.hex());
}

// The files SQLite keeps beside a database, by the endings of their names.
const std::string_view kCompanionEndings[] = {"", "-wal", "-shm", "-journal"};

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
  // Restores `source`, noting it and the files beside it (and beside the file a link leads to)
  // for the check that they stay as they were.
  Result<Json> restore(const fs::path& source) {
    std::error_code none;
    for (const fs::path& file : {source, fs::weakly_canonical(source, none)}) {
      for (std::string_view ending : kCompanionEndings) {
        fs::path companion = file.string() + std::string(ending);
        chosen.emplace_back(companion, bytes_at(companion));
      }
    }
    return runner.call("restore_database",
                       {{"input", {{"source_token", token(TokenKind::restore, source)}}}});
  }
  // Every file chosen for a restore and those beside it, with their bytes before the restore.
  std::vector<std::pair<fs::path, std::optional<std::string>>> chosen;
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

// A copy of the program's database at schema `version` as a file of the user's, made with the
// program's own steps and left in write-ahead-log form as a running program leaves it: client
// "old" in its main file, client "new" only in its log, the log's index beside them.
fs::path copy_at_version(Env& e, int version) {
  const fs::path copy = e.outside / fmt::format("v{}.db", version);
  build_database_at_version(copy, version);
  const std::string insert =
      "INSERT INTO clients (id, created_at, updated_at) VALUES ('{}', '1700000000', '1700000000')";
  {
    auto db = Connection::open(copy);
    EXPECT_TRUE(db->exec(fmt::format(fmt::runtime(insert), "old")));
    EXPECT_TRUE(db->exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    EXPECT_TRUE(db->keep_log_on_close());
    EXPECT_TRUE(db->exec(fmt::format(fmt::runtime(insert), "new")));
  }
  EXPECT_GT(fs::file_size(copy.string() + "-wal"), 0u);
  EXPECT_TRUE(fs::exists(copy.string() + "-shm"));
  return copy;
}

// The clients a torn copy holds once its transaction is rolled back, all at "new": "a", "b"
// and these.
constexpr int kTornClients = 300;

// A copy of the program's database in rollback-journal form, torn as a writer killed
// mid-transaction leaves it, as files of the user's: "{name}" holds part of a transaction that
// moved every client to "deal" and emptied its card, written there before the transaction was
// committed, and "{name}-journal" the pages as they were. Read without its journal, the file shows
// clients at "deal".
fs::path torn_copy(Env& e, const std::string& name) {
  const fs::path made = e.t.temp.path() / "being-written" / name;
  fs::create_directories(made.parent_path());
  fs::copy_file(e.backup(nullptr)->get<std::string>(), made);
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
  const fs::path copy = e.outside / name;
  for (std::string_view ending : {"", "-journal"}) {
    fs::copy_file(made.string() + std::string(ending), copy.string() + std::string(ending));
  }
  TempDir alone;
  fs::copy_file(copy, alone.path() / "alone.db");
  auto torn = Connection::open(alone.path() / "alone.db");
  EXPECT_GT(*torn->query_int("SELECT count(*) FROM clients WHERE stage = 'deal'"), 0)
      << "the file holds none of the unfinished transaction";
  return copy;
}

// The clients of the live database that a rolled-back torn copy gives: all of them at "new".
void expect_torn_copy_rolled_back(Env& e) {
  auto db = Connection::open(e.t.database());
  EXPECT_EQ(*db->query_int("SELECT count(*) FROM clients WHERE stage = 'new' AND profile_json <> "
                           "'{}' OR id IN ('a', 'b')"),
            kTornClients + 2);
  EXPECT_EQ(*db->query_int("SELECT count(*) FROM clients"), kTornClients + 2);
  EXPECT_FALSE(fs::exists(e.t.database().string() + "-journal"));
}

// Appends to the journal `journal` the record of a transaction over several databases that names
// `super` as its super-journal, as SQLite writes it: the name, its length, the sum of its bytes
// and the journal's magic number.
void name_super_journal(const fs::path& journal, const std::string& super) {
  std::string record = super;
  std::uint32_t sum = 0;
  for (char c : super) sum += static_cast<std::uint32_t>(static_cast<signed char>(c));
  for (std::uint32_t word : {static_cast<std::uint32_t>(super.size()), sum}) {
    for (int shift : {24, 16, 8, 0}) record.push_back(static_cast<char>((word >> shift) & 0xFF));
  }
  record += std::string("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
  write_file(journal, read_file(journal) + record);
}

// The program's tables, in the order its first schema step makes them.
const char* const kProgramTables[] = {
    "schema_migrations",   "clients",    "persons",     "documents",
    "credit_applications", "bank_packs", "submissions", "audit_events"};

// A copy of the program's database at schema `version`, doctored: a trigger named like the
// program's table `table`, which deletes every other client at the next change, listed in the
// schema before that table (right after the table it watches), where a check that knew schema
// entries by their names alone found only the table. The copy is sound otherwise.
fs::path copy_with_trigger_named_like(Env& e, const std::string& table, int version) {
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
void expect_kept_as_noted(Env& e) {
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
     "проверка базы не выполнена: файл не является базой данных или повреждён"},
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
     "проверка базы не выполнена: файл не является базой данных или повреждён",
     {},
     [](Env& e) { e.hold_read_snapshot(); }},
    {"RestoreOfANonDatabaseOverADamagedDatabaseNamesTheChosenFile",
     true,
     [](Env& e) { return e.restore(e.not_a_database()); },
     "проверка базы не выполнена: файл не является базой данных или повреждён",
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
     [](Env& e, const Json& reply) {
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
     [](Env& e) {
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
     "", [](Env& e, const Json&) { expect_kept_as_noted(e); }},
    // No kept copy replaces another: a second in which a copy was already kept gives the next
    // one a name of its own, and so does a log left under a name.
    {"ADamagedBaseIsKeptUnderANameOfItsOwn", true,
     [](Env& e) {
       e.damage_live_database();
       e.noted["db"] = read_file(e.t.database());
       return e.restore(e.backup_of_other_folder());
     },
     "",
     [](Env& e, const Json&) {
       EXPECT_EQ(read_file(e.t.data() / "vellumark-damaged-1700000000.db"), "an earlier copy");
       EXPECT_EQ(read_file(e.t.data() / "vellumark-damaged-1700000000-2.db-wal"), "a stray log");
       EXPECT_FALSE(fs::exists(e.t.data() / "vellumark-damaged-1700000000-2.db"));
       EXPECT_EQ(read_file(e.t.data() / "vellumark-damaged-1700000000-3.db"), e.noted["db"]);
     },
     [](Env& e) {
       write_file(e.t.data() / "vellumark-damaged-1700000000.db", "an earlier copy");
       write_file(e.t.data() / "vellumark-damaged-1700000000-2.db-wal", "a stray log");
     }},
    {"TwoRestoresWithinOneSecondKeepBothEarlierBases", true,
     [](Env& e) {
       const fs::path other = e.backup_of_other_folder();
       EXPECT_TRUE(e.restore(other).has_value());
       e.add_client("y");
       return e.restore(other);
     },
     "",
     [](Env& e, const Json&) {
       EXPECT_EQ(clients_in(e.t.data() / "vellumark-pre-restore-1700000000.db"), "a,b");
       EXPECT_EQ(clients_in(e.t.data() / "vellumark-pre-restore-1700000000-2.db"), "y,z");
       EXPECT_TRUE(mode_is_private(e.t.data() / "vellumark-pre-restore-1700000000-2.db"));
       EXPECT_EQ(clients_in(e.t.database()), "z");
     }},
    // A log beside the chosen file belongs to it; when it cannot be read the file is refused
    // rather than taken without its newest changes.
    {"RestoreRefusesACopyWhoseLogCannotBeRead", true,
     [](Env& e) {
       fs::copy_file(e.backup(nullptr)->get<std::string>(), e.outside / "x.db");
       fs::create_directory(e.outside / "x.db-wal");
       return e.restore(e.outside / "x.db");
     },
     "журнал копии «x.db-wal» не читается: " + os_cause_text(EISDIR)},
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
    {"RestoreRefusesACopyWhoseSchemaTreeIsBroken", true,
     [](Env& e) {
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
     [](Env& e) {
       const fs::path copy = e.outside / "padded.db";
       fs::copy_file(e.backup(nullptr)->get<std::string>(), copy);
       e.noted["size"] = std::to_string(fs::file_size(copy));
       fs::resize_file(copy, fs::file_size(copy) + (64u << 20));
       return e.restore(copy);
     },
     "",
     [](Env& e, const Json&) {
       EXPECT_EQ(std::to_string(fs::file_size(e.t.database())), e.noted["size"]);
       EXPECT_EQ(clients_in(e.t.database()), "a,b");
     }},
    {"BackupsAndSafetyCopiesOfAPaddedBaseHoldOnlyItsPages", true,
     [](Env& e) {
       e.noted["size"] = std::to_string(fs::file_size(e.backup(nullptr)->get<std::string>()));
       // Padded once its log is folded in, so that no fold on the way cuts it.
       fs::resize_file(e.t.database(), fs::file_size(e.t.database()) + (64u << 20));
       e.noted["backup"] = e.backup(nullptr)->get<std::string>();
       return e.restore(e.backup_of_other_folder());
     },
     "",
     [](Env& e, const Json&) {
       EXPECT_EQ(std::to_string(fs::file_size(e.noted["backup"])), e.noted["size"]);
       const fs::path safety = e.t.data() / "vellumark-pre-restore-1700000000.db";
       EXPECT_EQ(std::to_string(fs::file_size(safety)), e.noted["size"]);
       EXPECT_EQ(clients_in(safety), "a,b");
     }},
    // SQLite reads a log up to its first frame that does not check out: garbage and 64 MB of
    // zeros after the frames are not copied, and the frames' transactions are all taken.
    {"RestoreTakesALogOnlyAsFarAsItsFrames", true,
     [](Env& e) {
       const fs::path copy = copy_at_version(e, kSchemaVersion);
       const fs::path log = copy.string() + "-wal";
       write_file(log, read_file(log) + std::string(3 * (24 + 4096), 'Z'));
       fs::resize_file(log, fs::file_size(log) + (64u << 20));
       return e.restore(copy);
     },
     "", [](Env& e, const Json&) { EXPECT_EQ(clients_in(e.t.database()), "new,old"); }},
    // A log beside the live database that cannot be removed would be read into the restored
    // file: the restore stops before the replacement.
    {"RestoreStopsBeforeTheReplacementWhenAnOldLogCannotBeRemoved", false,
     [](Env& e) {
       fs::create_directories(e.t.database().string() + "-wal");
       return e.restore(e.backup_of_other_folder());
     },
     "база не заменена: рядом с ней лежит «vellumark.db-wal», и его не удаётся убрать: *",
     [](Env& e, const Json&) { EXPECT_FALSE(fs::exists(e.t.database())); }},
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
       EXPECT_EQ(reply,
                 Json("Прежняя база сохранена рядом: «vellumark-pre-restore-1700000007.db»."));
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
    // A copy taken while a writer was in the middle of a transaction: SQLite rolls the
    // unfinished transaction back before it reads the file, and so does the restore.
    {"RestoreRollsBackTheTransactionOfAHotJournal", true,
     [](Env& e) { return e.restore(torn_copy(e, "torn.db")); }, "",
     [](Env& e, const Json&) { expect_torn_copy_rolled_back(e); }},
    // SQLite would read the file a journal names as the super-journal of a transaction over
    // several databases and delete it: the rollback on the copy touches no such file.
    {"RestoreRollsBackAJournalThatNamesASuperJournalAndLeavesThatFile", true,
     [](Env& e) {
       const fs::path copy = torn_copy(e, "super.db");
       write_file(e.outside / "notes.txt", "the broker's notes");
       name_super_journal(copy.string() + "-journal", (e.outside / "notes.txt").string());
       return e.restore(copy);
     },
     "",
     [](Env& e, const Json&) {
       expect_torn_copy_rolled_back(e);
       EXPECT_EQ(read_file(e.outside / "notes.txt"), "the broker's notes");
     }},
    // A link is read as SQLite reads it: the log beside the file it leads to is the copy's.
    {"RestoreOfALinkTakesTheLogBesideItsTarget", true,
     [](Env& e) {
       const fs::path copy = copy_at_version(e, kSchemaVersion);
       fs::create_directories(e.outside / "desktop");
       fs::create_symlink(copy, e.outside / "desktop" / "link.db");
       return e.restore(e.outside / "desktop" / "link.db");
     },
     "", [](Env& e, const Json&) { EXPECT_EQ(clients_in(e.t.database()), "new,old"); }},
    // ... and nothing beside the link: a log there is not the copy's.
    {"RestoreOfALinkLeavesALogBesideTheLink", true,
     [](Env& e) {
       const fs::path copy = copy_at_version(e, kSchemaVersion);
       fs::create_directories(e.outside / "target");
       fs::copy_file(copy, e.outside / "target" / "main-only.db");
       fs::create_symlink(e.outside / "target" / "main-only.db", e.outside / "link.db");
       fs::copy_file(copy.string() + "-wal", e.outside / "link.db-wal");
       return e.restore(e.outside / "link.db");
     },
     "", [](Env& e, const Json&) { EXPECT_EQ(clients_in(e.t.database()), "old"); }},
    {"RestoreOfALinkThatLeadsNowhere", true,
     [](Env& e) {
       fs::create_symlink(e.outside / "gone.db", e.outside / "link.db");
       return e.restore(e.outside / "link.db");
     },
     "резервная копия базы не найдена"},
    {"RestoreWithoutALiveDatabaseInstallsTheCopy", false,
     [](Env& e) { return e.restore(e.backup_of_other_folder()); }, "",
     [](Env& e, const Json& reply) {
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
         [version](Env& e) { return e.restore(copy_at_version(e, version)); }, "",
         [](Env& e, const Json&) {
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
         [sql = std::string(costly.sql)](Env& e) { return e.restore(e.changed_backup(sql)); },
         fmt::format("это не резервная копия Веллумарка: {}", costly.reason)});
  }
  // A trigger is never taken, whatever its name and wherever the schema lists it.
  for (const char* table : kProgramTables) {
    for (int version : {1, kSchemaVersion}) {
      cases.push_back(
          {fmt::format("RestoreRefusesATriggerNamedLike_{}_AtVersion{}", table, version), true,
           [table = std::string(table), version](Env& e) {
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

// The program's own copies are only ever read: they restore from a folder the user cannot write
// (another user's, a share) and from a read-only file system, and stay byte for byte as they
// were, with the log and index beside them. The restore runs in a process of its own, which
// proves that it cannot make a file in the chosen folder before it restores; the test fails when
// that cannot be arranged.
TEST(RestoreFromWhereTheUserCannotWrite, TheProgramsOwnCopiesRestoreAndStayAsTheyWere) {
  // An automatic backup (in write-ahead-log form, without a log) and the database as a running
  // program leaves it, with its log and index.
  TestApp made;
  CommandRunner runner(made.app);
  for (std::string id : {"a", "b"}) {
    ASSERT_TRUE(runner.call(
        "upsert_client", {{"input", {{"id", id}, {"stage", "new"}, {"profile", Json::object()}}}}));
  }
  const fs::path backup =
      runner.call("backup_database", {{"targetToken", nullptr}})->get<std::string>();
  ASSERT_TRUE(runner.call(
      "upsert_client", {{"input", {{"id", "c"}, {"stage", "new"}, {"profile", Json::object()}}}}));
  ASSERT_GT(fs::file_size(made.database().string() + "-wal"), 0u);
  struct Copy {
    fs::path from;
    std::string name;
    std::string clients;
  };
  const Copy copies[] = {{backup, "копия.db", "a,b"}, {made.database(), "живая.db", "a,b,c"}};
  const bool root = ::geteuid() == 0;
  using test_support::kOtherUser;

  for (std::string mode : {"unwritable-folder", "read-only-mount"}) {
    for (const Copy& copy : copies) {
      SCOPED_TRACE(mode + " " + copy.name);
      TempDir place;
      test_support::open_to_other_users(place.path());
      const fs::path shared = place.path() / "общая папка";
      const fs::path data = place.path() / "data";
      fs::create_directories(shared);
      fs::create_directories(data);
      const fs::path chosen = shared / copy.name;
      for (std::string_view ending : kCompanionEndings) {
        const fs::path from = copy.from.string() + std::string(ending);
        const fs::path to = chosen.string() + std::string(ending);
        if (!fs::exists(from)) continue;
        fs::copy_file(from, to);
        fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
      }
      std::vector<std::string> args = {mode, chosen.string(), data.string()};
      if (mode == "unwritable-folder") {
        if (root) {
          ASSERT_EQ(::chown(data.c_str(), kOtherUser, kOtherUser), 0);
          args.push_back(std::to_string(kOtherUser));
        } else {
          fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_exec);
        }
      }
      std::vector<std::pair<fs::path, std::optional<std::string>>> before;
      for (const auto& entry : fs::directory_iterator(shared)) {
        before.emplace_back(entry.path(), bytes_at(entry.path()));
      }

      auto run = run_process({VELLUMARK_RESTORE_PROBE, args});
      fs::permissions(shared, fs::perms::owner_all);
      ASSERT_TRUE(run.has_value()) << run.error();
      ASSERT_EQ(run->exit_code, 0) << run->out << run->err;
      EXPECT_EQ(run->out, "restored");

      std::vector<std::pair<fs::path, std::optional<std::string>>> after;
      for (const auto& entry : fs::directory_iterator(shared)) {
        after.emplace_back(entry.path(), bytes_at(entry.path()));
      }
      std::sort(before.begin(), before.end());
      std::sort(after.begin(), after.end());
      EXPECT_EQ(after, before);
      EXPECT_EQ(clients_in(database_file_in(data)), copy.clients);
    }
  }
}

// What SQLite makes of a database file with the files beside it, read where it may change them:
// "{n} clients, {m} at deal", or "refused" when its integrity check does not pass.
std::string as_sqlite_reads(const fs::path& database) {
  auto db = Connection::open(database);
  if (!db) return "refused";
  auto check = db->prepare("PRAGMA integrity_check");
  if (!check || !*check->step() || *check->column_text(0) != "ok") return "refused";
  auto stmt = db->prepare(
      "SELECT count(*) || ' clients, ' || sum(stage = 'deal') || ' at deal' FROM clients");
  if (!stmt || !*stmt->step()) return "refused";
  return *stmt->column_text(0);
}

// A chosen copy with a rollback journal beside it gives exactly what SQLite reads of the whole
// files, whatever state the journal is in: SQLite rolls the transaction back for some, ignores
// the journal for others, and the restore must do the same, or refuse where SQLite's reading of
// them fails its check. A super-journal the journal names, when there, stays there.
TEST(RestoreWithARollbackJournal, GivesWhatSqliteReadsOfTheWholeFiles) {
  const std::string kRolledBack = fmt::format("{} clients, 0 at deal", kTornClients + 2);
  // The journal's bytes changed by `edit`.
  auto edit_journal = [](std::function<void(std::string&)> edit) {
    return [edit](const fs::path& copy, const fs::path&) {
      std::string journal = read_file(copy.string() + "-journal");
      edit(journal);
      write_file(copy.string() + "-journal", journal);
    };
  };
  // The journal naming as its super-journal the file `super` with `ending` appended.
  auto naming = [](std::string ending) {
    return [ending](const fs::path& copy, const fs::path& super) {
      name_super_journal(copy.string() + "-journal", super.string() + ending);
    };
  };
  const struct {
    std::string name;
    std::function<void(const fs::path& copy, const fs::path& super)> change;
    bool rolled_back;  // what SQLite does with the journal
  } cases[] = {
      {"as written", [](const fs::path&, const fs::path&) {}, true},
      {"a journal whose first byte is zero", edit_journal([](std::string& j) { j[0] = '\0'; }),
       false},
      {"an empty journal", edit_journal([](std::string& j) { j.clear(); }), false},
      {"a journal whose header is broken", edit_journal([](std::string& j) { j[3] = 'x'; }), false},
      {"a journal shorter than its header's sector",
       edit_journal([](std::string& j) { j.resize(300); }), false},
      {"a journal naming a super-journal that is there", naming(""), true},
      {"a journal naming a super-journal that is gone", naming("-gone"), false},
      {"a journal naming a super-journal that is an empty file",
       [&](const fs::path& copy, const fs::path& super) {
         write_file(super.string() + "-empty", "");
         naming("-empty")(copy, super);
       },
       false},
      {"a journal whose super-journal record does not add up",
       [&](const fs::path& copy, const fs::path& super) {
         naming("-gone")(copy, super);
         edit_journal([](std::string& j) { j[j.size() - 9] ^= 1; })(copy, super);  // the sum
       },
       true},
      {"a file padded past its pages",
       [](const fs::path& copy, const fs::path&) {
         fs::resize_file(copy, fs::file_size(copy) + (16u << 20));
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Env e;
    e.add_client("a");
    e.add_client("b");
    const fs::path copy = torn_copy(e, "torn.db");
    const fs::path super = e.outside / "super-journal";
    c.change(copy, super);
    // SQLite reads the whole files where it may change them; it deletes the super-journal.
    TempDir whole;
    for (std::string_view ending : {"", "-journal"}) {
      fs::copy_file(copy.string() + std::string(ending),
                    (whole.path() / "whole.db").string() + std::string(ending));
    }
    write_file(super, "a transaction over several databases");
    const std::string read_by_sqlite = as_sqlite_reads(whole.path() / "whole.db");
    EXPECT_EQ(read_by_sqlite == kRolledBack, c.rolled_back) << read_by_sqlite;

    write_file(super, "a transaction over several databases");
    auto restored = e.restore(copy);
    EXPECT_EQ(restored ? as_sqlite_reads(e.t.database()) : "refused", read_by_sqlite)
        << (restored ? "" : restored.error().text);
    if (!restored) {
      EXPECT_EQ(clients_in(e.t.database()), "a,b");
    }
    EXPECT_EQ(read_file(super), "a transaction over several databases");
    for (const auto& [file, bytes] : e.chosen) EXPECT_EQ(bytes_at(file), bytes) << file;
  }
}

// When the check after the replacement fails, the copy is the live database already: the answer
// begins so that the page knows to show the database as it is, and names what became of the
// database it replaced. The failing check is a fault put in by the test: a copy checked before
// the rename does not fail it afterwards on a sound disk.
TEST(RestoreCheckedAfterTheReplacement, AFailureSaysTheCopyIsInPlaceAndWhereTheOldBaseIs) {
  const struct {
    std::string name;
    std::function<void(Env&)> arrange;
    std::string before;
  } cases[] = {
      {"sound", [](Env& e) { e.add_client("a"); },
       "Прежняя база сохранена рядом: «vellumark-pre-restore-1700000000.db»."},
      {"damaged",
       [](Env& e) {
         e.add_client("a");
         e.damage_live_database();
       },
       "Прежняя, повреждённая база сохранена рядом как была: «vellumark-damaged-1700000000.db»."},
      {"none", [](Env&) {}, "Прежней базы не было."},
  };
  const std::string found = "база повреждена: нашлись ошибки";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Env e;
    c.arrange(e);
    const fs::path other = e.backup_of_other_folder();
    auto restored =
        restore_from_file(other, e.t.database(), e.t.clock, [&](const fs::path&) -> Result<void> {
          return fail(Failure(found, "a fault put in by the test"));
        });
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error().text,
              std::string(kReplacedButUncheckedLead) + found + ". " + c.before);
    EXPECT_TRUE(restored.error().trail.ends_with("a fault put in by the test"))
        << restored.error().trail;
    EXPECT_EQ(clients_in(e.t.database()), "z");
  }
}

// The restore probe's restore of `chosen` into the fresh data folder `data`, in `mode` with its
// size `bytes`; a probe that could not make its setting fails the test.
ProcessOutcome probe_restore(std::string mode, const fs::path& chosen, const fs::path& data,
                             std::uint64_t bytes) {
  auto run = run_process(
      {VELLUMARK_RESTORE_PROBE, {mode, chosen.string(), data.string(), std::to_string(bytes)}});
  EXPECT_TRUE(run.has_value()) << run.error();
  if (!run) return {};
  EXPECT_NE(run->exit_code, test_support::kSettingFailed) << run->err;
  return *run;
}

// Nothing past what SQLite reads is ever copied: with every file the restore writes held to 8 MB,
// a copy padded by 256 MB of zeros, a copy whose log is, and a file of 256 MB that is no database
// are each answered as they are without the padding. The restore runs in a process of its own.
TEST(RestoreWithFilesHeldSmall, NothingPastWhatSqliteReadsIsCopied) {
  Env e;
  e.add_client("a");
  e.add_client("b");
  const fs::path padded = e.outside / "padded.db";
  fs::copy_file(e.backup(nullptr)->get<std::string>(), padded);
  fs::resize_file(padded, fs::file_size(padded) + (256u << 20));
  const fs::path logged = copy_at_version(e, kSchemaVersion);
  const fs::path log = logged.string() + "-wal";
  fs::resize_file(log, fs::file_size(log) + (256u << 20));
  const fs::path zeros = e.outside / "zeros.db";
  write_file(zeros, "");
  fs::resize_file(zeros, 256u << 20);
  const struct {
    fs::path chosen;
    std::string out;
    std::string clients;
  } cases[] = {
      {padded, "restored", "a,b"},
      {logged, "restored", "new,old"},
      {zeros, "проверка базы не выполнена: файл не является базой данных или повреждён", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen.filename().string());
    TempDir data;
    const ProcessOutcome run = probe_restore("file-size-limit", c.chosen, data.path(), 8u << 20);
    EXPECT_EQ(run.out, c.out) << run.err;
    if (!c.clients.empty()) {
      EXPECT_EQ(clients_in(database_file_in(data.path())), c.clients);
    }
  }
}

// A restore takes no more of the disk than the pages SQLite reads hold, and asks for the room
// first. On a disk of 16 MB of its own: a copy followed by 3 GB of holes whose header's page
// count is stale, so that SQLite counts the whole file as pages, is judged as it is (its unused
// pages fail the check) without filling the disk; a copy of 24 MB of cards is refused before
// anything is written, with how much it needs. The restore runs in a process of its own.
TEST(RestoreOnASmallDisk, HolesStayHolesAndTheRoomIsAskedForFirst) {
  Env e;
  e.add_client("a");
  const fs::path stale = e.outside / "stale.db";
  fs::copy_file(e.backup(nullptr)->get<std::string>(), stale);
  {
    std::string bytes = read_file(stale);
    bytes[95] ^= 1;  // "version valid for" no longer matches the change counter
    write_file(stale, bytes);
  }
  fs::resize_file(stale, fs::file_size(stale) + (std::uint64_t{3} << 30));
  const fs::path large = e.changed_backup(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 24) INSERT INTO "
      "clients (id, created_at, updated_at, profile_json) SELECT 'big' || i, '1', '1', "
      "json_object('scan', hex(randomblob(500000))) FROM n;");
  const struct {
    fs::path chosen;
    std::string begins, ends;  // the answer's beginning and end
  } cases[] = {
      {stale, "база повреждена: проверка целостности нашла ошибки", ""},
      {large, "на диске не хватает места для восстановления: нужно 2",
       " МБ, свободно 16 МБ — освободите место и повторите"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen.filename().string());
    TempDir data;
    const ProcessOutcome run = probe_restore("small-disk", c.chosen, data.path(), 16u << 20);
    EXPECT_TRUE(run.out.starts_with(c.begins) && run.out.ends_with(c.ends)) << run.out << run.err;
  }
}

// A check stopped by its deadline says so, as a check that could not run.
TEST(CheckIntegrity, AStopAtTheDeadlineIsToldAsSuch) {
  TempDir dir;
  auto db = Connection::open(dir.path() / "many.db");
  ASSERT_TRUE(db->exec(
      "CREATE TABLE t (x TEXT PRIMARY KEY); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + "
      "1 FROM n WHERE i < 20000) INSERT INTO t SELECT 'row ' || i FROM n;"));
  ASSERT_TRUE(check_integrity(*db));
  db->stop_statements_after(std::chrono::milliseconds(0));
  auto stopped = check_integrity(*db);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().text,
            fmt::format("проверка базы не выполнена: проверка не закончилась за {} с",
                        kCheckTime.count() / 1000));
}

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
