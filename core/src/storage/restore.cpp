#include "storage/restore.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/log_names.h"
#include "base/os_error.h"
#include "base/text.h"
#include "base/utf8.h"
#include "files/disk_space.h"
#include "files/file_ops.h"
#include "files/file_rename.h"
#include "storage/database_copies.h"
#include "storage/database_hold.h"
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
  JournalExtent journal;             // its "-journal", as far as SQLite plays it (0 bytes: none)
  // What taking it in writes at most, on disk (holes take none): while it is proven, the copies
  // of the file, its log and its journal, the journal's rollback and the log's fold written into
  // the file's copy, and the log's index; once proven, what stays of that: the file's copy with
  // what was rolled back and folded in.
  std::uint64_t staging_bytes = 0;
  std::uint64_t staged_bytes = 0;
};

Failure companion_unreadable(const fs::path& companion, Failure failure) {
  return std::move(failure).prefixed(
      fmt::format("журнал копии «{}» не читается: ", repair_utf8(companion.filename().string())));
}

// A log or journal beside the chosen file that SQLite would not open, being a link.
Failure companion_is_link(const fs::path& companion) {
  const std::string name = repair_utf8(companion.filename().string());
  return Failure(fmt::format("журнал копии «{}» — ссылка на другой файл, и с ней копия не "
                             "открывается: положите на место ссылки сам файл, на который она "
                             "ведёт, и выберите копию снова",
                             name),
                 fmt::format("{}: a link, which SQLite does not open beside a database",
                             private_name(companion)));
}

// Measures the chosen file `source`, a link resolved first: SQLite reads the log and the journal
// beside the file a link leads to, and nothing beside the link. A log or journal there that is
// itself a link keeps SQLite from opening the file, and the file is refused as SQLite refuses it.
// Then how much of the file, of its log and of a hot journal SQLite reads, so that a file padded
// past its pages, a log past its frames or a journal past what SQLite plays of it is copied only
// as far as SQLite reads it, and what taking that in writes on disk (holes take none). Refuses a
// file that is no database, and one whose log or journal is there but cannot be read (it would
// otherwise be taken without its newest changes, or with a transaction that was never committed),
// before a byte of it is copied.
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
  const fs::path journal = companion_of(chosen.database, kJournalEnding);
  if (sqlite_refuses_companion(log, *header, true)) return fail(companion_is_link(log));
  if (sqlite_refuses_companion(journal, *header, false)) return fail(companion_is_link(journal));
  if (sqlite_finds_file(log)) {
    auto measured = measure_log(log, header->page_bytes);
    if (!measured) return fail(companion_unreadable(log, measured.error()));
    chosen.log = *measured;
  }
  if (sqlite_finds_file(journal)) {
    auto measured = measure_journal(journal, *header);
    if (!measured) return fail(companion_unreadable(journal, measured.error()));
    chosen.journal = *measured;
  }
  chosen.database_bytes = database_bytes_read(*header, chosen.log, chosen.journal);
  std::uint64_t copies = 0;
  const std::pair<fs::path, std::uint64_t> copied[] = {{chosen.database, chosen.database_bytes},
                                                       {log, chosen.log.bytes},
                                                       {journal, chosen.journal.bytes}};
  for (const auto& [file, bytes] : copied) {
    if (bytes == 0) continue;
    auto data = data_bytes_within(file, bytes);
    if (!data) return fail(data.error());
    if (file == chosen.database) chosen.staged_bytes += *data;
    copies += *data;
  }
  // The log's pages are written twice: into the log's copy, then folded into the file's copy.
  const std::uint64_t written_back = chosen.journal.rollback_bytes + chosen.log.fold_bytes;
  const bool log_form = header->log_form || chosen.log.bytes > 0;
  chosen.staged_bytes += written_back;
  chosen.staging_bytes =
      copies + written_back + (log_form ? log_index_bytes(chosen.log.frames) : 0);
  return chosen;
}

// The room a restore of `chosen` over `database` takes, checked before anything is written: the
// most that taking the chosen file in writes, or what stays of that with the live database kept
// beside it, whichever is more. Keeping the live database writes its file again and its log
// twice (folded into the file, then in the copy of it), or, for a damaged one kept as found, its
// file, log and index once each. Failure: "на диске не хватает места для восстановления: нужно
// {}, свободно {} — освободите место и повторите".
Result<void> check_room(const ChosenCopy& chosen, const fs::path& database) {
  std::uint64_t live = 0;
  const std::pair<std::string_view, std::uint64_t> kept[] = {
      {std::string_view(), 1}, {kLogEnding, 2}, {kIndexEnding, 1}};
  for (const auto& [ending, times] : kept) {
    const fs::path file = companion_of(database, ending);
    if (!regular_file_exists(file)) continue;
    auto data = data_bytes_within(file, std::numeric_limits<std::uint64_t>::max());
    if (!data) return fail(data.error());
    live += *data * times;
  }
  const std::uint64_t needed = std::max(chosen.staging_bytes, chosen.staged_bytes + live);
  auto free = free_bytes_in(database.parent_path());
  if (!free) return fail(free.error());
  if (needed <= *free) return {};
  const ComparedSizes sizes = compared_size_texts(needed, *free);
  return fail(Failure(fmt::format("на диске не хватает места для восстановления: нужно {}, "
                                  "свободно {} — освободите место и повторите",
                                  sizes.needed, sizes.free),
                      fmt::format("{} bytes needed in {}, {} free", needed,
                                  private_name(database.parent_path()), *free)));
}

// Copies the first `bytes` of the hot journal `journal`, as far as SQLite plays it, to `copy`,
// and ends the copy in kJournalCopyTail zero bytes (a hole), where SQLite would look for the name
// of a super-journal: the copy names none, and SQLite rolls it back as far as the journal.
Result<void> copy_played_journal(const fs::path& journal, const fs::path& copy,
                                 std::uint64_t bytes) {
  if (auto copied = copy_file_head_private(journal, copy, bytes); !copied) return copied;
  if (::truncate(copy.c_str(), static_cast<off_t>(bytes + kJournalCopyTail)) != 0) {
    return fail(os_failure(errno, "end the copy " + private_name(copy)));
  }
  return {};
}

// Folds the log of the copy `staged` on `connection` into its file, which then stands alone,
// without reading its schema. Failure: "проверка базы не выполнена: ...".
Result<void> fold_into_copy(Connection& connection, const fs::path& staged) {
  auto folded = connection.fold_log_without_schema();
  if (!folded) return fail(check_not_run(connection, folded.error()));
  if (!*folded) {
    return fail(Failure(std::string(kCheckNotRun) + "журнал копии не переносится в неё",
                        "fold the log into " + staged.string() + ": frames left"));
  }
  return {};
}

// Takes the unfinished imports out of the proven copy `staged` on `connection`: the document rows
// still "pending". Such a row tells the first opening of a session to remove the files at its
// document's names from the live document store, which the copy does not hold: whatever a copy
// says, even an edited or crafted one, it never decides what becomes of the broker's scans. An
// import killed in the program the copy came from was never answered, so no card lists it; its
// copy, should it lie in this store, stays there with no row naming it. The change is folded into
// the copy's file, which then stands alone again.
Result<void> drop_unfinished_imports(Connection& connection, const fs::path& staged,
                                     std::chrono::milliseconds time) {
  // The proof had the whole time; this gets its own.
  connection.stop_statements_after(time);
  if (auto dropped = connection.exec("DELETE FROM documents WHERE ocr_status = 'pending'");
      !dropped) {
    return fail(check_not_run(connection, dropped.error()));
  }
  return fold_into_copy(connection, staged);
}

// Takes the chosen copy into `staged`, the program's own file beside the live database, and
// proves it, the cheap things first, so that nothing a file brings can hold the program:
//   1. the file, its log and a hot journal, as measure_chosen_copy() found them, are copied as
//      far as SQLite reads them, holes kept as holes; a journal names no super-journal;
//   2. the first read of the copy rolls a hot journal's transaction back, as SQLite does for the
//      chosen file, and the copied log is folded into the copy, which then stands alone, without
//      reading its schema;
//   3. its schema is compared with the program's own (its size first, then each entry), before
//      anything of it is evaluated: a foreign file's constraints, index expressions and generated
//      columns are never run;
//   4. only then does the integrity check run, on a connection with short lengths and a deadline
//      scaled by the copy's size (chosen_file_check_time());
//   5. the copy's unfinished imports are taken out of it (drop_unfinished_imports()).
// The chosen file and everything beside it are only ever read, never opened by SQLite: they may
// lie in a folder the broker cannot write, and SQLite would write there (roll the journal back,
// fold the log in, remove them). On failure nothing of the copy is left.
Result<void> stage_chosen_copy(const ChosenCopy& chosen, const fs::path& staged,
                               std::chrono::milliseconds time) {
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
    if (chosen.journal.bytes > 0) {
      if (auto copied = copy_played_journal(journal, companion_of(staged, kJournalEnding),
                                            chosen.journal.bytes);
          !copied) {
        return fail(companion_unreadable(journal, copied.error()));
      }
    }
    auto connection = open_for_check(staged, time);
    if (!connection) return fail(connection.error().prefixed(kDoesNotOpen));
    if (auto folded = fold_into_copy(*connection, staged); !folded) return folded;
    if (auto own = check_own_schema(*connection); !own) return own;
    if (auto sound = check_integrity(*connection); !sound) return sound;
    return drop_unfinished_imports(*connection, staged, time);
  }();
  // The journal is rolled back and the log folded in: none of them may follow the copy.
  for (std::string_view ending : {kLogEnding, kIndexEnding, kJournalEnding}) {
    ::unlink(companion_of(staged, ending).c_str());
  }
  if (!proven) remove_with_companions(staged);
  return proven;
}

// Keeps the held live database, sound and its log folded in, as the first free name of
// "vellumark-pre-restore-{ts}.db", "vellumark-pre-restore-{ts}-2.db", ...: a safety copy never
// replaces another. Gives the name taken.
Result<fs::path> keep_safety_copy(const DatabaseHold& hold, const fs::path& database,
                                  std::string_view ts) {
  const fs::path folder = database.parent_path();
  const fs::path part = folder / part_name(stamped_name(kSafetyCopyPrefix, ts));
  if (auto copied = copy_database_pages(hold.file(), database, part); !copied) {
    return fail(copied.error());
  }
  auto kept = rename_to_free_name(
      part, [&](unsigned number) { return numbered_name(folder, kSafetyCopyPrefix, ts, number); });
  if (!kept) ::unlink(part.c_str());
  return kept;
}

// The endings of the log and index found beside `database` as regular files.
std::vector<std::string_view> companions_found(const fs::path& database) {
  std::vector<std::string_view> found;
  for (std::string_view ending : {kLogEnding, kIndexEnding}) {
    if (regular_file_exists(companion_of(database, ending))) found.push_back(ending);
  }
  return found;
}

// Keeps the held live database, damaged, aside as it is, byte for byte, as the first free name of
// "vellumark-damaged-{ts}.db", "vellumark-damaged-{ts}-2.db", ... (one whose "-wal" and "-shm"
// names are free too), with its log and index, those of `found` (what was there before the hold
// opened the database), copied beside it under that name. Gives the name taken. On failure
// nothing of it is left.
Result<fs::path> keep_damaged_aside(const DatabaseHold& hold, const fs::path& database,
                                    std::string_view ts,
                                    const std::vector<std::string_view>& found) {
  const fs::path folder = database.parent_path();
  const std::string name = stamped_name(kDamagedPrefix, ts);
  auto part_of = [&](std::string_view ending) {
    return folder / part_name(name + std::string(ending));
  };
  std::vector<std::string_view> companions;
  std::vector<fs::path> kept;
  auto take_back = [&] {
    for (const fs::path& path : kept) ::unlink(path.c_str());
    for (std::string_view ending : companions) ::unlink(part_of(ending).c_str());
    ::unlink(part_of("").c_str());
  };
  for (std::string_view ending : found) {
    if (auto copied = copy_file_private(companion_of(database, ending), part_of(ending)); !copied) {
      take_back();
      return fail(copied.error());
    }
    companions.push_back(ending);
  }
  if (auto copied = copy_file_head_private(hold.file(), database, part_of(""),
                                           std::numeric_limits<std::uint64_t>::max());
      !copied) {
    take_back();
    return fail(copied.error());
  }
  auto aside = rename_to_free_name(
      part_of(""),
      [&](unsigned number) { return numbered_name(folder, kDamagedPrefix, ts, number); },
      [](const fs::path& candidate) {
        // A log or index already under that name would be read into the copy.
        return nothing_at(companion_of(candidate, kLogEnding)) &&
               nothing_at(companion_of(candidate, kIndexEnding));
      });
  if (!aside) {
    take_back();
    return fail(aside.error());
  }
  kept.push_back(*aside);
  for (std::string_view ending : companions) {
    const fs::path to = companion_of(*aside, ending);
    auto moved = rename_without_replacing(part_of(ending), to);
    if (!moved || !*moved) {
      take_back();
      return fail(moved ? os_failure(EEXIST, fmt::format("keep {} aside", private_name(to)))
                        : moved.error());
    }
    kept.push_back(to);
  }
  return *aside;
}

// Keeps the held live database before a restore replaces it: a sound one, its log folded in, as
// a safety copy; one that fails its check, or that SQLite cannot read at all, aside exactly as
// found, with the log and index of `found`. Failure: the system's text, or the fold's.
Result<KeptDatabase> keep_live_database(DatabaseHold& hold, const fs::path& database,
                                        std::string_view ts,
                                        const std::vector<std::string_view>& found) {
  if (Connection* connection = hold.connection()) {
    // The broker's own database: checked however long that takes.
    if (check_integrity(*connection)) {
      if (auto folded = fold_log_now(*connection); !folded) return fail(folded.error());
      auto kept = keep_safety_copy(hold, database, ts);
      if (!kept) return fail(kept.error());
      return KeptDatabase{*kept, false};
    }
  }
  auto aside = keep_damaged_aside(hold, database, ts, found);
  if (!aside) return fail(aside.error());
  return KeptDatabase{*aside, true};
}

// `failure` in a restore's own words when another connection kept the live database busy: the
// checks' busy text speaks of a copy not made.
Failure told_as_restore(Failure failure) {
  if (failure.text != kDatabaseBusyMessage) return failure;
  return std::move(failure).retold(std::string(kRestoreBusyMessage));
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
        // What the copy brings bounds how long its checks may hold the program.
        const std::chrono::milliseconds check_time = chosen_file_check_time(chosen->staged_bytes);
        if (auto staged_ok = stage_chosen_copy(*chosen, staged, check_time); !staged_ok) {
          return fail(staged_ok.error().within("check a copy of the chosen file"));
        }

        // The live database is held from before it is kept until the copy has its name: a
        // connection that had it open meanwhile would go on with the replaced file, and its
        // changes would be lost.
        std::optional<DatabaseHold> hold;
        std::optional<KeptDatabase> kept;
        if (regular_file_exists(database)) {
          // Opening a database in log form makes its log when there is none.
          const std::vector<std::string_view> found = companions_found(database);
          auto held = DatabaseHold::take(database);
          if (!held) {
            remove_with_companions(staged);
            return fail(told_as_restore(held.error()).within("hold the live database"));
          }
          hold.emplace(std::move(*held));
          auto kept_now = keep_live_database(*hold, database, now_timestamp(clock), found);
          if (!kept_now) {
            remove_with_companions(staged);
            return fail(told_as_restore(kept_now.error()).within("keep the live database"));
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
        // Connections from here on open the copy.
        hold.reset();
        // From here on the copy is the live database, whatever the check finds.
        auto checked =
            check_restored ? check_restored(database) : check_database_file(database, check_time);
        if (!checked) {
          return fail(replaced_but_unchecked(std::move(checked.error()), kept)
                          .within("check the restored database"));
        }
        return kept;
      });
}

}  // namespace vellumark
