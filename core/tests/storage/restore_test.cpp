// Restores beyond the commands' table: from where the process cannot write, with a rollback
// journal in any state, with a check that fails after the replacement, with every file held
// small, on a small disk, and of a large backup whose check is slow. The settings that one process
// cannot make for itself (another user, a read-only mount, a size limit, a disk of its own) are
// made by the restore probe, in a process of its own, which says when it cannot make them so that
// the test fails.

#include "storage/restore.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/process.h"
#include "base/temp_dir.h"
#include "base/unwritable_folder.h"
#include "commands/command_runner.h"
#include "dispatch/file_tokens.h"
#include "storage/backup_fixture.h"
#include "storage/database.h"
#include "storage/database_copies.h"
#include "storage/stopped_child.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

using test_support::BackupEnv;
using test_support::build_database_at_version;
using test_support::bytes_at;
using test_support::clients_in;
using test_support::CommandRunner;
using test_support::copy_at_version;
using test_support::kCompanionEndings;
using test_support::kStopped;
using test_support::kTornClients;
using test_support::name_super_journal;
using test_support::opened_by;
using test_support::read_file;
using test_support::run_in_child;
using test_support::Say;
using test_support::stop_for_a_while;
using test_support::TestApp;
using test_support::torn_copy;
using test_support::write_file;

namespace fs = std::filesystem;

// The broker's own large backup restores though its check runs past 20 s (the program is stopped
// for 21 s once it has the copy open for its checks): the checks of a chosen file have a time
// that grows with its size, some half a minute for this one.
TEST(RestoreOfALargeBackup, ItsSlowCheckStillRestores) {
  TestApp t;
  const std::filesystem::path chosen = t.temp.path() / "outside" / "large.db";
  build_database_at_version(chosen, kSchemaVersion);
  {
    auto db = Connection::open(chosen);
    ASSERT_TRUE(db->exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500000) "
        "INSERT INTO clients (id, created_at, updated_at, profile_json) SELECT 'client-' || i, "
        "'1700000000', '1700000000', json_object('note', hex(randomblob(100))) FROM n"));
  }
  ASSERT_GE(chosen_file_check_time(std::filesystem::file_size(chosen)),
            kStopped + std::chrono::seconds(5));
  build_database_at_version(t.database(), kSchemaVersion);
  // The copy's index appears when SQLite opens the copy for its checks.
  const std::filesystem::path checked_copy =
      staged_restore_path(std::filesystem::canonical(t.database())).string() + "-shm";
  std::string stopped;
  const auto told = run_in_child(
      [&](AppContext& app, const Say& say) {
        CommandRunner runner(app);
        say("restoring");
        auto answer = runner.call(
            "restore_database",
            {{"input", {{"source_token", issue_token(TokenKind::restore, chosen, *app.clock)}}}});
        say(answer ? answer->get<std::string>() : "refused: " + answer.error().text);
      },
      t.data(),
      [&](pid_t child, const std::string& line) {
        if (line != "restoring") return;
        while (opened_by(child, checked_copy) == 0) {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ::kill(child, SIGSTOP);
        stopped = opened_by(child, checked_copy) > 0 ? "while checking" : "after the check";
        stop_for_a_while(child);
      });
  EXPECT_EQ(stopped, "while checking");
  ASSERT_EQ(told.size(), 2u) << testing::PrintToString(told);
  EXPECT_TRUE(told[1].starts_with("Прежняя база сохранена рядом: «vellumark-pre-restore-"))
      << told[1];
  auto restored = Connection::open(t.database());
  EXPECT_EQ(restored->query_int("SELECT count(*) FROM clients").value(), 500000);
}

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
      // SQLite stops at the first record that does not check out: the records before it are
      // played back, those after it never read.
      {"a journal whose second part's first record fails its checksum",
       edit_journal([](std::string& j) {
         // The writer synced its journal at every page it put into the file: each sync begins a
         // part of its own, with a header of its own, at the next sector.
         const std::size_t second = j.find(std::string("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8), 512);
         ASSERT_NE(second, std::string::npos);
         j[second + 512 + 4 + 96] ^= 1;  // a byte the record's checksum counts
       }),
       false},
      {"a journal cut off in the middle",
       edit_journal([](std::string& j) { j.resize(j.size() / 2); }), false},
      {"a journal followed by junk",
       edit_journal([](std::string& j) { j += std::string(1 << 20, 'J'); }), true},
      {"a journal whose first header is followed by junk",
       edit_journal([](std::string& j) { j.replace(512, std::string::npos, 1 << 20, 'J'); }),
       false},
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
    BackupEnv e;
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

// SQLite opens no log or journal through a link: where one stands beside the chosen file, the
// restore refuses the copy exactly where SQLite refuses to open it, and takes it where SQLite
// passes the link by (one that leads to nothing SQLite reads, beside a file in rollback form, or
// beside an empty file, whose companions SQLite removes).
TEST(RestoreWithALinkBesideTheCopy, RefusesItWhereSqliteRefusesToOpenIt) {
  const struct {
    std::string name;
    std::function<fs::path(BackupEnv&)> copy;  // the chosen file
    std::string ending;                        // the companion that is a link
    std::function<fs::path(BackupEnv&, const fs::path& companion)> target;
    bool refused;  // what SQLite does with the chosen file
  } cases[] = {
      {"a log moved away", [](BackupEnv& e) { return copy_at_version(e, kSchemaVersion); }, "-wal",
       [](BackupEnv& e, const fs::path& log) {
         fs::rename(log, e.outside / "moved");
         return e.outside / "moved";
       },
       true},
      {"a journal moved away", [](BackupEnv& e) { return torn_copy(e, "torn.db"); }, "-journal",
       [](BackupEnv& e, const fs::path& journal) {
         fs::rename(journal, e.outside / "moved");
         return e.outside / "moved";
       },
       true},
      {"a link to nothing at the log of a file in log form",
       [](BackupEnv& e) { return e.changed_backup("SELECT 1"); }, "-wal",
       [](BackupEnv& e, const fs::path&) { return e.outside / "nothing"; }, true},
      {"a link to nothing at the log of a file in rollback form",
       [](BackupEnv& e) { return e.changed_backup("PRAGMA journal_mode = DELETE"); }, "-wal",
       [](BackupEnv& e, const fs::path&) { return e.outside / "nothing"; }, false},
      {"a link to an empty file at the journal",
       [](BackupEnv& e) { return e.changed_backup("SELECT 1"); }, "-journal",
       [](BackupEnv& e, const fs::path&) {
         write_file(e.outside / "empty", "");
         return e.outside / "empty";
       },
       false},
      {"a link to a journal that is not hot at the journal",
       [](BackupEnv& e) { return e.changed_backup("SELECT 1"); }, "-journal",
       [](BackupEnv& e, const fs::path&) {
         write_file(e.outside / "cold", std::string(600, '\0'));
         return e.outside / "cold";
       },
       true},
      {"a link at the log of an empty file",
       [](BackupEnv& e) {
         write_file(e.outside / "empty.db", "");
         return e.outside / "empty.db";
       },
       "-wal",
       [](BackupEnv& e, const fs::path&) {
         write_file(e.outside / "junk", "junk");
         return e.outside / "junk";
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BackupEnv e;
    e.add_client("a");
    e.add_client("b");
    const fs::path copy = c.copy(e);
    const fs::path companion = copy.string() + c.ending;
    const fs::path target = c.target(e, companion);
    fs::create_symlink(target, companion);
    // SQLite opens the files as they are, the link with them.
    TempDir whole;
    const fs::path opened = whole.path() / copy.filename();
    fs::copy_file(copy, opened);
    fs::create_symlink(target, opened.string() + c.ending);
    auto db = Connection::open(opened);
    const bool sqlite_refuses = !db || !db->query_int("SELECT count(*) FROM sqlite_schema");
    EXPECT_EQ(sqlite_refuses, c.refused);

    auto restored = e.restore(copy);
    if (c.refused) {
      ASSERT_FALSE(restored.has_value()) << dump_compact(*restored);
      EXPECT_TRUE(restored.error().text.starts_with(
          fmt::format("журнал копии «{}» — ссылка на другой файл", companion.filename().string())))
          << restored.error();
      EXPECT_EQ(clients_in(e.t.database()), "a,b");
    } else {
      EXPECT_TRUE(restored.has_value() ||
                  restored.error().text == "файл пуст — в нём нет базы Веллумарка")
          << restored.error();
    }
    EXPECT_TRUE(fs::is_symlink(companion));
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
    std::function<void(BackupEnv&)> arrange;
    std::string before;
  } cases[] = {
      {"sound", [](BackupEnv& e) { e.add_client("a"); },
       "Прежняя база сохранена рядом: «vellumark-pre-restore-1700000000.db»."},
      {"damaged",
       [](BackupEnv& e) {
         e.add_client("a");
         e.damage_live_database();
       },
       "Прежняя, повреждённая база сохранена рядом как была: «vellumark-damaged-1700000000.db»."},
      {"none", [](BackupEnv&) {}, "Прежней базы не было."},
  };
  const std::string found = "база повреждена: нашлись ошибки";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BackupEnv e;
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
// a copy padded by 256 MB of zeros, a copy whose log is, one whose journal is, one beside a
// journal of 256 MB whose header is junk, and a file of 256 MB that is no database are each
// answered as they are without the padding. The restore runs in a process of its own.
TEST(RestoreWithFilesHeldSmall, NothingPastWhatSqliteReadsIsCopied) {
  BackupEnv e;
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
  // SQLite plays a journal only up to its last record that checks out, and one whose header is
  // junk not at all.
  const fs::path journaled = torn_copy(e, "journaled.db");
  fs::resize_file(journaled.string() + "-journal",
                  fs::file_size(journaled.string() + "-journal") + (256u << 20));
  const fs::path junk = e.changed_backup("SELECT 1");
  write_file(junk.string() + "-journal", "junk");
  fs::resize_file(junk.string() + "-journal", 256u << 20);
  const struct {
    fs::path chosen;
    std::string out;
    std::string clients;
  } cases[] = {
      {padded, "restored", "a,b"},
      {logged, "restored", "new,old"},
      {zeros, "проверка базы не выполнена: файл не является базой данных или повреждён", ""},
      {journaled, "restored", ""},
      {junk, "restored", "a,b"},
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
  BackupEnv e;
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

}  // namespace
}  // namespace vellumark
