// What a restore can cost at most: `restore_database` through the dispatcher, as the settings page
// sends it, on files made to be expensive, reporting for each the time to the answer and how far
// the process's peak memory rose above what it held before (the command runs on the dispatcher's
// worker, which every save waits behind). The target: every file answers within seconds and
// grows the program by a few MB at most.
//   1. the program's own backup of 100 cards (about 1 MB), given a table whose CHECK builds a value
//      of 400 MB for every one of its rows, put in after the rows;
//   2. the same backup with the CHECK on the program's own table of clients, and with a generated
//      column that builds such a value;
//   3. the program's empty base with five clients and an index on such an expression (about
//      70 KB);
//   4. the backup with 1,000,000 tables in its schema (SQLite would parse them in hours);
//   5. the backup followed by 3 GB of zeros; a copy in log form whose log is followed by 3 GB of
//      zeros; 3 GB of zeros that are no database (the zeros are holes: they cost no disk here);
//   6. the backup followed by 3 GB of holes with a stale page count in its header, so that SQLite
//      counts the whole file as pages (refused by the check for its unused pages); and the
//      backup in rollback-journal form torn by an unfinished transaction, with its hot journal;
//   7. for scale, the program's own backup of 10,000 cards of about 8 KB, which is restored.
// Each case also reports how far the disk the data folder takes grew at most while it ran
// (sampled every few milliseconds: the blocks of its files, holes left out).
// The live base is one of 100 cards; each restore keeps it beside the restored one as usual.
// Run by hand from the repository root: build/test/bench/restore_bench

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "app/app_storage.h"
#include "base/text.h"
#include "bench_app.h"
#include "dispatch/file_tokens.h"
#include "process_memory.h"
#include "realistic_card.h"
#include "storage/connection.h"
#include "storage/database.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

constexpr std::uintmax_t kZeros = std::uintmax_t{3} << 30;

std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return fmt::format("{} {} {}", one, five, fifteen);
}

// A data folder of `cards` realistic cards and the program's own automatic backup of it.
fs::path program_backup(BenchApp& source, int cards) {
  {
    auto db = open_storage(source.app);
    if (!db) throw std::runtime_error(db.error().trail);
    seed_realistic_clients(*db, *source.app.clock, cards);
  }
  return source.call("backup_database", {{"targetToken", nullptr}}).value().get<std::string>();
}

void run_sql(const fs::path& file, const std::string& sql) {
  auto db = Connection::open(file);
  if (!db) throw std::runtime_error(db.error().trail);
  if (auto ok = db->exec(sql); !ok) throw std::runtime_error(ok.error().trail);
}

// The files the cases choose, made in `folder` from the program's backups.
struct Chosen {
  fs::path folder;
  fs::path small_backup;  // 100 cards
  fs::path empty_backup;  // no card

  // A copy of `backup` under `name`, changed by `sql`.
  fs::path changed(const fs::path& backup, const std::string& name, const std::string& sql) {
    const fs::path copy = folder / name;
    fs::copy_file(backup, copy, fs::copy_options::overwrite_existing);
    if (!sql.empty()) run_sql(copy, sql);
    return copy;
  }
};

// A value of 400 MB, built anew each time SQLite evaluates it.
constexpr std::string_view kHugeValue = "hex(zeroblob(200000000))";

struct Case {
  std::string name;
  std::function<fs::path(Chosen&)> make;
};

const Case kCases[] = {
    {"a table whose CHECK builds 400 MB per row",
     [](Chosen& c) {
       return c.changed(
           c.small_backup, "check.db",
           fmt::format("CREATE TABLE notes (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                       "i + 1 FROM n WHERE i < 10) INSERT INTO notes SELECT i FROM n; "
                       "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'CREATE TABLE "
                       "notes (x CHECK (length({}) > 0))' WHERE name = 'notes';",
                       kHugeValue));
     }},
    {"the clients table given such a CHECK",
     [](Chosen& c) {
       return c.changed(c.small_backup, "clients-check.db",
                        fmt::format("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = "
                                    "replace(sql, 'id TEXT PRIMARY KEY', 'id TEXT PRIMARY KEY "
                                    "CHECK (length({}) > 0)') WHERE name = 'clients';",
                                    kHugeValue));
     }},
    {"a generated column that builds such a value",
     [](Chosen& c) {
       return c.changed(c.small_backup, "generated.db",
                        fmt::format("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = "
                                    "replace(sql, 'created_at TEXT NOT NULL,', 'created_at TEXT "
                                    "NOT NULL, huge TEXT GENERATED ALWAYS AS ({}) VIRTUAL NOT "
                                    "NULL,') WHERE name = 'clients';",
                                    kHugeValue));
     }},
    {"an empty base, 5 clients, an index on such an expression",
     [](Chosen& c) {
       return c.changed(
           c.empty_backup, "index.db",
           fmt::format("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                       "5) INSERT INTO clients (id, created_at, updated_at) SELECT 'c' || i, '1', "
                       "'1' FROM n; CREATE INDEX by_size ON clients (stage); "
                       "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'CREATE INDEX "
                       "by_size ON clients (length({}))' WHERE name = 'by_size';",
                       kHugeValue));
     }},
    {"1,000,000 tables in the schema",
     [](Chosen& c) {
       return c.changed(c.small_backup, "million.db",
                        "PRAGMA writable_schema = ON; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                        "SELECT i + 1 FROM n WHERE i < 1000000) INSERT INTO sqlite_schema SELECT "
                        "'table', 't' || i, 't' || i, 2, 'CREATE TABLE t' || i || ' (a)' FROM n;");
     }},
    {"the backup and 3 GB of zeros after its pages",
     [](Chosen& c) {
       const fs::path copy = c.changed(c.small_backup, "padded.db", "");
       fs::resize_file(copy, fs::file_size(copy) + kZeros);
       return copy;
     }},
    {"a copy in log form, 3 GB of zeros after the log's frames",
     [](Chosen& c) {
       const fs::path copy = c.changed(c.small_backup, "logged.db", "");
       {
         auto db = Connection::open(copy);
         if (!db || !db->exec("PRAGMA journal_mode = 'WAL'") || !db->keep_log_on_close() ||
             !db->exec("INSERT INTO clients (id, created_at, updated_at) VALUES ('in-the-log', "
                       "'1', '1')")) {
           throw std::runtime_error("cannot make the copy in log form");
         }
       }
       const fs::path log = copy.string() + "-wal";
       fs::resize_file(log, fs::file_size(log) + kZeros);
       return copy;
     }},
    {"the backup and 3 GB of holes, a stale page count in its header",
     [](Chosen& c) {
       const fs::path copy = c.changed(c.small_backup, "stale.db", "");
       {
         std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
         // "Version valid for" no longer matches the change counter: the count is stale.
         file.seekp(92);
         file.write("\xff\xff\xff\xff", 4);
       }
       fs::resize_file(copy, fs::file_size(copy) + kZeros);
       return copy;
     }},
    {"the backup torn by an unfinished transaction over every card, its hot journal beside it",
     [](Chosen& c) {
       const fs::path made = c.folder / "being-written" / "torn.db";
       fs::create_directories(made.parent_path());
       fs::copy_file(c.small_backup, made, fs::copy_options::overwrite_existing);
       run_sql(made, "PRAGMA journal_mode = DELETE");
       auto writer = Connection::open(made);
       if (!writer || !writer->exec("PRAGMA cache_size = 2; BEGIN; UPDATE clients SET stage = "
                                    "'deal', profile_json = '{}';")) {
         throw std::runtime_error("cannot tear the copy");
       }
       const fs::path copy = c.folder / "torn.db";
       for (std::string_view ending : {"", "-journal"}) {
         fs::copy_file(made.string() + std::string(ending), copy.string() + std::string(ending),
                       fs::copy_options::overwrite_existing);
       }
       return copy;
     }},
    {"3 GB of zeros, no database",
     [](Chosen& c) {
       const fs::path zeros = c.folder / "zeros.db";
       std::ofstream(zeros).close();
       fs::resize_file(zeros, kZeros);
       return zeros;
     }},
};

// The bytes the files under `folder` take on disk: their blocks, holes left out.
std::uint64_t disk_bytes_under(const fs::path& folder) {
  std::uint64_t bytes = 0;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      bytes += static_cast<std::uint64_t>(info.st_blocks) * 512;
    }
  }
  return bytes;
}

// The most disk the files under a folder take while it lives, sampled every 2 ms on a thread of
// its own.
class DiskPeak {
 public:
  explicit DiskPeak(fs::path folder)
      : folder_(std::move(folder)), peak_(disk_bytes_under(folder_)), sampler_([this] {
          while (!stop_) {
            peak_ = std::max(peak_.load(), disk_bytes_under(folder_));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
        }) {}
  // Stops sampling; the peak, the last sample included.
  std::uint64_t stop() {
    stop_ = true;
    sampler_.join();
    return std::max(peak_.load(), disk_bytes_under(folder_));
  }

 private:
  fs::path folder_;
  std::atomic<std::uint64_t> peak_;
  std::atomic<bool> stop_ = false;
  std::thread sampler_;
};

int run() {
  std::printf("restore_bench: load average %s\n", load_average().c_str());
  BenchApp live("restore-bench");
  {
    auto db = open_storage(live.app);
    if (!db) throw std::runtime_error(db.error().trail);
    seed_realistic_clients(*db, *live.app.clock, 100);
  }
  if (auto folded = fold_log(*database_file(live.app)); !folded) {
    throw std::runtime_error(folded.error().trail);
  }
  BenchApp small_source("restore-bench-small");
  BenchApp empty_source("restore-bench-empty");
  BenchApp large_source("restore-bench-large");
  Chosen chosen{live.folder / "chosen", program_backup(small_source, 100),
                program_backup(empty_source, 0)};
  fs::create_directories(chosen.folder);
  std::printf("the backup of 100 cards: %.1f MB; of none: %.0f KB\n",
              fs::file_size(chosen.small_backup) / 1e6, fs::file_size(chosen.empty_backup) / 1e3);

  std::vector<Case> cases(std::begin(kCases), std::end(kCases));
  cases.push_back({"for scale: the program's backup of 10,000 cards",
                   [&](Chosen&) { return program_backup(large_source, 10000); }});
  for (const Case& c : cases) {
    const fs::path file = c.make(chosen);
    std::uintmax_t chosen_bytes = fs::file_size(file);
    for (std::string_view ending : {"-wal", "-journal"}) {
      const fs::path beside = file.string() + std::string(ending);
      if (std::error_code none; fs::exists(beside, none)) chosen_bytes += fs::file_size(beside);
    }
    const std::string token = issue_token(TokenKind::restore, file, *live.app.clock);
    const double before = own_memory_mib("VmRSS:");
    restart_own_peak();
    const std::uint64_t disk_before = disk_bytes_under(live.app.app_data_dir);
    DiskPeak disk(live.app.app_data_dir);
    const auto start = Steady::now();
    Result<Reply> answer = live.answer("restore_database", {{"input", {{"source_token", token}}}});
    const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
    const double growth = own_memory_mib("VmHWM:") - before;
    const double disk_growth = (static_cast<double>(disk.stop()) - disk_before) / 1e6;
    const auto database = database_file(live.app);
    std::printf(
        "%s (%.1f MB chosen, its log and journal included)\n  %s\n  answer in %.2f s; peak memory "
        "+%.1f MiB; disk of the data folder +%.1f MB at most; the base now %.1f MB\n",
        c.name.c_str(), chosen_bytes / 1e6,
        answer ? std::string(answer->text()).c_str()
               : truncate_chars(answer.error().text, 160).c_str(),
        seconds, growth, disk_growth, database ? fs::file_size(*database) / 1e6 : 0.0);
    std::fflush(stdout);
  }
  std::printf("restore_bench: load average %s\n", load_average().c_str());
  return 0;
}

}  // namespace
}  // namespace vellumark

int main() {
  try {
    return vellumark::run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "restore_bench: %s\n", e.what());
    return 1;
  }
}
