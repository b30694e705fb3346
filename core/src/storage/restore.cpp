#include "storage/restore.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/log_names.h"
#include "base/os_error.h"
#include "base/text.h"
#include "base/utf8.h"
#include "files/disk_space.h"
#include "files/file_ops.h"
#include "files/file_rename.h"
#include "storage/database_copies.h"
#include "storage/database_layout.h"
#include "storage/own_schema.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// The `number`th name a kept copy may take in `folder`: "{prefix}{ts}.db" first, then
// "{prefix}{ts}-2.db", "{prefix}{ts}-3.db", ...: two copies of one second never share a name.
fs::path numbered_name(const fs::path& folder, std::string_view prefix, std::string_view ts,
                       unsigned number) {
  if (number == 1) return folder / stamped_name(prefix, ts);
  return folder / fmt::format("{}{}-{}.db", prefix, ts, number);
}

// How a restore finds the live database.
enum class LiveState {
  sound,    // it passes its check
  damaged,  // it fails its check, or cannot even be opened as a database
};

// Checks the live database without writing to it: the check's connection leaves the log as it
// is when it closes, so a damaged database can still be kept aside exactly as it was. Fails only
// with kDatabaseBusyMessage, when another connection keeps it from being read.
Result<LiveState> examine_live_database(const fs::path& database) {
  auto connection = open_for_check(database);
  if (!connection) return LiveState::damaged;
  if (auto kept = connection->keep_log_on_close(); !kept) return fail(kept.error());
  if (check_integrity(*connection)) return LiveState::sound;
  if (is_busy(*connection)) {
    return fail(connection->last_failure("examine " + private_name(database))
                    .retold(std::string(kDatabaseBusyMessage)));
  }
  return LiveState::damaged;
}

// Folds the live database's log into its main file, for a copy of it that needs no log.
Result<void> fold_live_log(const fs::path& database) {
  auto connection = open_for_check(database);
  if (!connection) return fail(connection.error());
  return fold_log_now(*connection);
}

// The path of a file SQLite keeps beside `database`: its path text with `ending` appended.
fs::path companion_of(const fs::path& database, std::string_view ending) {
  return fs::path(database.string() + std::string(ending));
}

// True when nothing at all is at `path`, not even a dangling link.
bool nothing_at(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

// Removes `file` and the files SQLite may have made beside it while it was open.
void remove_with_companions(const fs::path& file) {
  for (std::string_view ending : {std::string_view(), kLogEnding, kIndexEnding, kJournalEnding}) {
    ::unlink(companion_of(file, ending).c_str());
  }
}

// The chosen file as SQLite finds it: the file its name leads to, and what SQLite reads of it and
// of the files beside it.
struct ChosenCopy {
  fs::path database;                 // the chosen file, every link on the way resolved
  std::uint64_t database_bytes = 0;  // how much of it SQLite reads
  LogExtent log;                     // its "-wal", as far as SQLite reads it (0 bytes: none)
  JournalExtent journal;             // its "-journal" (read whole when hot)
  std::uint64_t disk_bytes = 0;      // what copies of all of it take on disk at most
};

Failure companion_unreadable(const fs::path& companion, Failure failure) {
  return std::move(failure).prefixed(
      fmt::format("журнал копии «{}» не читается: ", repair_utf8(companion.filename().string())));
}

// Measures the chosen file `source`, a link resolved first: SQLite reads the log and the journal
// beside the file a link leads to, and nothing beside the link. Then how much of the file, of
// its log and of a hot journal SQLite reads, so that a file padded past its pages or a log past
// its frames is copied only as far as SQLite reads it, and what copies of that take on disk
// (holes take none). Refuses a file that is no database, and one whose log or journal is there
// but cannot be read (it would otherwise be taken without its newest changes, or with a
// transaction that was never committed), before a byte of it is copied.
Result<ChosenCopy> measure_chosen_copy(const fs::path& source) {
  constexpr std::string_view kNotFound = "резервная копия базы не найдена";
  ChosenCopy chosen;
  std::error_code error;
  chosen.database = fs::canonical(source, error);
  if (error) {
    return fail(
        os_failure(error, "resolve " + private_name(source)).retold(std::string(kNotFound)));
  }
  if (!regular_file_exists(chosen.database)) {
    return fail(Failure(std::string(kNotFound),
                        fmt::format("{}: not a regular file", private_name(chosen.database))));
  }
  auto header = read_database_header(chosen.database);
  if (!header) return fail(header.error().prefixed(kCheckNotRun));
  const fs::path log = companion_of(chosen.database, kLogEnding);
  if (sqlite_finds_file(log)) {
    auto measured = measure_log(log, header->page_bytes);
    if (!measured) return fail(companion_unreadable(log, measured.error()));
    chosen.log = *measured;
  }
  const fs::path journal = companion_of(chosen.database, kJournalEnding);
  if (sqlite_finds_file(journal)) {
    auto measured = measure_journal(journal, *header);
    if (!measured) return fail(companion_unreadable(journal, measured.error()));
    chosen.journal = *measured;
  }
  chosen.database_bytes = database_bytes_read(*header, chosen.log, chosen.journal);
  const std::pair<fs::path, std::uint64_t> copied[] = {
      {chosen.database, chosen.database_bytes},
      {log, chosen.log.bytes},
      {journal, chosen.journal.hot ? std::numeric_limits<std::uint64_t>::max() : 0}};
  for (const auto& [file, bytes] : copied) {
    if (bytes == 0) continue;
    auto data = data_bytes_within(file, bytes);
    if (!data) return fail(data.error());
    chosen.disk_bytes += *data;
  }
  return chosen;
}

// The room a restore of `chosen` over `database` takes, checked before anything is written: the
// copy of the chosen file and the copy of the live database kept beside it (as large as the live
// database and its log, at most). Failure: "на диске не хватает места для восстановления: нужно
// {}, свободно {} — освободите место и повторите".
Result<void> check_room(const ChosenCopy& chosen, const fs::path& database) {
  std::uint64_t needed = chosen.disk_bytes;
  for (std::string_view ending : {std::string_view(), kLogEnding}) {
    const fs::path live = companion_of(database, ending);
    if (!regular_file_exists(live)) continue;
    auto data = data_bytes_within(live, std::numeric_limits<std::uint64_t>::max());
    if (!data) return fail(data.error());
    needed += *data;
  }
  auto free = free_bytes_in(database.parent_path());
  if (!free) return fail(free.error());
  if (needed <= *free) return {};
  return fail(Failure(fmt::format("на диске не хватает места для восстановления: нужно {}, "
                                  "свободно {} — освободите место и повторите",
                                  byte_size_text(needed), byte_size_text(*free)),
                      fmt::format("{} bytes needed in {}, {} free", needed,
                                  private_name(database.parent_path()), *free)));
}

// Takes the chosen copy into `staged`, the program's own file beside the live database, and
// proves it, the cheap things first, so that nothing a file brings can hold the program:
//   1. the file, its log and a hot journal, as measure_chosen_copy() found them, are copied as
//      far as SQLite reads them, holes kept as holes; a journal keeps no super-journal's name;
//   2. the first read of the copy rolls a hot journal's transaction back, as SQLite does for the
//      chosen file, and the copied log is folded into the copy, which then stands alone, without
//      reading its schema;
//   3. its schema is compared with the program's own (its size first, then each entry), before
//      anything of it is evaluated: a foreign file's constraints, index expressions and generated
//      columns are never run;
//   4. only then does the integrity check run, on a connection with short lengths and a deadline.
// The chosen file and everything beside it are only ever read, never opened by SQLite: they may
// lie in a folder the broker cannot write, and SQLite would write there (roll the journal back,
// fold the log in, remove them). On failure nothing of the copy is left.
Result<void> stage_chosen_copy(const ChosenCopy& chosen, const fs::path& staged) {
  // An earlier run's log or journal beside the copy would be read into it.
  remove_with_companions(staged);
  auto proven = [&]() -> Result<void> {
    if (auto copied = copy_file_head_private(chosen.database, staged, chosen.database_bytes);
        !copied) {
      return copied;
    }
    const fs::path log = companion_of(chosen.database, kLogEnding);
    if (chosen.log.bytes > 0) {
      if (auto copied =
              copy_file_head_private(log, companion_of(staged, kLogEnding), chosen.log.bytes);
          !copied) {
        return fail(companion_unreadable(log, copied.error()));
      }
    }
    const fs::path journal = companion_of(chosen.database, kJournalEnding);
    if (chosen.journal.hot) {
      const fs::path journal_copy = companion_of(staged, kJournalEnding);
      if (auto copied = copy_file_head_private(journal, journal_copy,
                                               std::numeric_limits<std::uint64_t>::max());
          !copied) {
        return fail(companion_unreadable(journal, copied.error()));
      }
      if (chosen.journal.names_super_journal) {
        if (auto forgotten = forget_super_journal(journal_copy); !forgotten) return forgotten;
      }
    }
    auto connection = open_for_check(staged);
    if (!connection) return fail(connection.error().prefixed(kDoesNotOpen));
    auto folded = connection->fold_log_without_schema();
    if (!folded) return fail(check_not_run(*connection, folded.error()));
    if (!*folded) {
      return fail(Failure(std::string(kCheckNotRun) + "журнал копии не переносится в неё",
                          "fold the log into " + staged.string() + ": frames left"));
    }
    if (auto own = check_own_schema(*connection); !own) return own;
    return check_integrity(*connection);
  }();
  // The journal is rolled back and the log folded in: none of them may follow the copy.
  for (std::string_view ending : {kLogEnding, kIndexEnding, kJournalEnding}) {
    ::unlink(companion_of(staged, ending).c_str());
  }
  if (!proven) remove_with_companions(staged);
  return proven;
}

// Keeps the sound live database, its log folded in, as the first free name of
// "vellumark-pre-restore-{ts}.db", "vellumark-pre-restore-{ts}-2.db", ...: a safety copy never
// replaces another. Gives the name taken. A log in use by another connection gives
// kDatabaseBusyMessage.
Result<fs::path> keep_safety_copy(const fs::path& database, std::string_view ts) {
  if (auto folded = fold_live_log(database); !folded) return fail(folded.error());
  const fs::path folder = database.parent_path();
  const fs::path part = folder / part_name(stamped_name(kSafetyCopyPrefix, ts));
  if (auto copied = copy_database_pages(database, part); !copied) return fail(copied.error());
  auto kept = rename_to_free_name(
      part, [&](unsigned number) { return numbered_name(folder, kSafetyCopyPrefix, ts, number); });
  if (!kept) ::unlink(part.c_str());
  return kept;
}

// The live database's log and index as found, copied under their temporary names before
// anything opens the database (a first opening rebuilds the index). Gives the endings of the
// files that were there.
Result<std::vector<std::string_view>> copy_companions_as_found(const fs::path& database,
                                                               std::string_view ts) {
  const fs::path folder = database.parent_path();
  const std::string name = stamped_name(kDamagedPrefix, ts);
  std::vector<std::string_view> found;
  for (std::string_view ending : {kLogEnding, kIndexEnding}) {
    const fs::path from = companion_of(database, ending);
    if (!regular_file_exists(from)) continue;
    const fs::path part = folder / part_name(name + std::string(ending));
    if (auto copied = copy_file_private(from, part); !copied) {
      for (std::string_view taken : found) {
        ::unlink((folder / part_name(name + std::string(taken))).c_str());
      }
      return fail(copied.error());
    }
    found.push_back(ending);
  }
  return found;
}

// Keeps a damaged live database aside as it is, byte for byte, as the first free name of
// "vellumark-damaged-{ts}.db", "vellumark-damaged-{ts}-2.db", ... (one whose "-wal" and "-shm"
// names are free too), with the log and index copied as found (`companions`, under their
// temporary names) beside it under that name. Then no other connection may be using it: a log
// that stays busy ends the restore with kDatabaseBusyMessage and the copies are taken back.
// Folding the log is how that is found out, so it comes after the copies; its other failures are
// those of the damage and change nothing. Gives the name taken.
Result<fs::path> keep_damaged_aside(const fs::path& database, std::string_view ts,
                                    const std::vector<std::string_view>& companions) {
  const fs::path folder = database.parent_path();
  const std::string name = stamped_name(kDamagedPrefix, ts);
  auto companion_part = [&](std::string_view ending) {
    return folder / part_name(name + std::string(ending));
  };
  std::vector<fs::path> kept;
  auto take_back = [&] {
    for (const fs::path& path : kept) ::unlink(path.c_str());
    for (std::string_view ending : companions) ::unlink(companion_part(ending).c_str());
  };
  // The main file first: a kill after it leaves a copy that lacks only the newest changes, while
  // the live files are still all there.
  const fs::path part = folder / part_name(name);
  if (auto copied = copy_file_private(database, part); !copied) {
    take_back();
    return fail(copied.error());
  }
  auto aside = rename_to_free_name(
      part, [&](unsigned number) { return numbered_name(folder, kDamagedPrefix, ts, number); },
      [](const fs::path& candidate) {
        // A log or index already under that name would be read into the copy.
        return nothing_at(companion_of(candidate, kLogEnding)) &&
               nothing_at(companion_of(candidate, kIndexEnding));
      });
  if (!aside) {
    ::unlink(part.c_str());
    take_back();
    return fail(aside.error());
  }
  kept.push_back(*aside);
  for (std::string_view ending : companions) {
    const fs::path to = companion_of(*aside, ending);
    auto moved = rename_without_replacing(companion_part(ending), to);
    if (!moved || !*moved) {
      take_back();
      return fail(moved ? os_failure(EEXIST, fmt::format("keep {} aside", private_name(to)))
                        : moved.error());
    }
    kept.push_back(to);
  }
  if (auto folded = fold_live_log(database);
      !folded && folded.error().text == kDatabaseBusyMessage) {
    take_back();
    return fail(folded.error());
  }
  return *aside;
}

// Keeps the live database before a restore replaces it: a sound one as a safety copy, a damaged
// one aside exactly as found. Fails with kDatabaseBusyMessage while another connection uses it
// (nothing kept then), or with the system's text.
Result<KeptDatabase> keep_live_database(const fs::path& database, std::string_view ts) {
  auto companions = copy_companions_as_found(database, ts);
  if (!companions) return fail(companions.error());
  auto examined = examine_live_database(database);
  if (examined && *examined == LiveState::damaged) {
    auto aside = keep_damaged_aside(database, ts, *companions);
    if (!aside) return fail(aside.error());
    return KeptDatabase{*aside, true};
  }
  const fs::path folder = database.parent_path();
  const std::string name = stamped_name(kDamagedPrefix, ts);
  for (std::string_view ending : *companions) {
    ::unlink((folder / part_name(name + std::string(ending))).c_str());
  }
  if (!examined) return fail(examined.error());
  auto kept = keep_safety_copy(database, ts);
  if (!kept) return fail(kept.error());
  return KeptDatabase{*kept, false};
}

// What a restore that failed after the copy took the database's name tells the broker: that
// the database was replaced, why the check failed, and where the database it replaced is.
Failure replaced_but_unchecked(Failure check, const std::optional<KeptDatabase>& kept) {
  std::string text =
      fmt::format("{}{}. {}", kReplacedButUncheckedLead, check.text, kept_database_text(kept));
  return std::move(check).retold(std::move(text));
}

}  // namespace

std::string kept_database_text(const std::optional<KeptDatabase>& kept) {
  if (!kept) return "Прежней базы не было.";
  const std::string name = repair_utf8(kept->path.filename().string());
  return kept->damaged
             ? fmt::format("Прежняя, повреждённая база сохранена рядом как была: «{}».", name)
             : fmt::format("Прежняя база сохранена рядом: «{}».", name);
}

Result<std::optional<KeptDatabase>> restore_from_file(const fs::path& source,
                                                      const fs::path& database, const Clock& clock,
                                                      const DatabaseCheck& check_restored) {
  return within_step(
      fmt::format("restore {} over {}", private_name(source), private_name(database)),
      [&]() -> Result<std::optional<KeptDatabase>> {
        auto chosen = measure_chosen_copy(source);
        if (!chosen) return fail(chosen.error());
        if (database.has_parent_path()) {
          if (auto made = create_private_folders(database.parent_path()); !made) {
            return fail(made.error());
          }
        }
        if (auto room = check_room(*chosen, database); !room) return fail(room.error());
        // The chosen file is judged first, through the program's own copy of it, so a bad
        // choice is told as such even when the live database is busy or damaged. That copy is
        // what gets installed: a source that changes after its check can never slip in
        // unchecked.
        const fs::path staged = staged_restore_path(database);
        if (auto staged_ok = stage_chosen_copy(*chosen, staged); !staged_ok) {
          return fail(staged_ok.error().within("check a copy of the chosen file"));
        }

        std::optional<KeptDatabase> kept;
        if (regular_file_exists(database)) {
          auto kept_now = keep_live_database(database, now_timestamp(clock));
          if (!kept_now) {
            remove_with_companions(staged);
            return fail(kept_now.error().within("keep the live database"));
          }
          kept = *kept_now;
        }

        // The old log goes before the copy takes the database's name: a log left beside the
        // restored file would be read into it. A sound database's log is empty by now, and a
        // damaged one's was kept aside. One that cannot be removed stops the restore here.
        for (std::string_view ending : {kLogEnding, kIndexEnding}) {
          const fs::path companion = companion_of(database, ending);
          if (::unlink(companion.c_str()) != 0 && errno != ENOENT) {
            Failure stuck = os_failure(errno, "remove " + companion.string());
            remove_with_companions(staged);
            return fail(std::move(stuck).prefixed(
                fmt::format("база не заменена: рядом с ней лежит «{}», и его не удаётся убрать: ",
                            repair_utf8(companion.filename().string()))));
          }
        }
        if (auto moved = rename_file(staged, database); !moved) {
          remove_with_companions(staged);
          return fail(moved.error());
        }
        // From here on the copy is the live database, whatever the check finds.
        if (auto checked = check_restored(database); !checked) {
          return fail(replaced_but_unchecked(std::move(checked.error()), kept)
                          .within("check the restored database"));
        }
        return kept;
      });
}

}  // namespace vellumark
