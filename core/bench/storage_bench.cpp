// Speed of the client commands on a broker's full database: 10,000 clients with card profiles
// of about 8 KB. Every command goes through the dispatcher as a page request does, up to the
// reply's JSON text that the shell hands to the page. Run by hand from the repository root:
//   build/test/bench/storage_bench [--benchmark_filter=...]
//
// What each row reports besides its time:
// - cpu_ms: the CPU time of the whole process per command (the command runs on the dispatcher's
//   worker, not on the benchmark's thread), or of the sqlite3 child for the floor.
// - fdatasyncs: flushes to disk per command, counted by interposing fdatasync and fsync.
// - peak_mb: how far the process's peak resident memory rose above its level before the run.
// The end of a session after a save is timed whole and in its two parts: the check that lets the
// log be folded only into a sound base, and the fold itself.
// The list's floor is the sqlite3 program printing the same JSON text as list_clients replies
// (checked byte for byte once); every upsert changes the card, so SQLite really writes.
//
// The database lives in a fresh folder under the current directory (a real disk, so commits pay
// for their flushes), removed at the end.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "app/app_storage.h"
#include "bench_app.h"
#include "dispatch/command_request.h"
#include "json/json.h"
#include "process_memory.h"
#include "realistic_card.h"
#include "storage/clients.h"
#include "storage/database.h"
#include "storage/database_checks.h"

extern char** environ;

// Every flush SQLite makes goes through these (the program's own definitions take precedence
// over the C library's for the shared SQLite library), so each one is counted.
namespace {
std::atomic<long> flushes{0};
}  // namespace

extern "C" int fdatasync(int fd) {
  flushes.fetch_add(1, std::memory_order_relaxed);
  return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

extern "C" int fsync(int fd) {
  flushes.fetch_add(1, std::memory_order_relaxed);
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace vellumark {
namespace {

namespace fs = std::filesystem;

constexpr int kClients = 10000;

// The query that makes sqlite3 print exactly the text of the list reply: one object per row with
// the stage and profile rules of the program, in the list's order, joined into one array.
constexpr const char* kSqliteListJson = R"(
SELECT CASE WHEN row_number() OVER (ORDER BY updated_at DESC, created_at ASC) = 1 THEN '['
            ELSE ',' END ||
       json_object('id', id,
                   'stage', CASE WHEN stage IN ('new', 'documents', 'pack_ready', 'submitted',
                                                'approved', 'deal') THEN stage ELSE 'new' END,
                   'created_at', created_at, 'updated_at', updated_at,
                   'profile', CASE WHEN json_valid(profile_json) THEN
                                CASE WHEN json_type(profile_json) = 'object' THEN json(profile_json)
                                     ELSE json('{}') END
                              ELSE json('{}') END)
FROM clients ORDER BY updated_at DESC, created_at ASC;
SELECT CASE WHEN EXISTS (SELECT 1 FROM clients) THEN ']' ELSE '[]' END;
)";

double cpu_ms_of(const rusage& usage) {
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double process_cpu_ms() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return cpu_ms_of(usage);
}

// A folder with the filled database, shared by every benchmark of the run.
struct Fixture {
  BenchApp bench{"storage-bench"};
  AppContext& app = bench.app;

  Fixture() {
    std::size_t bytes = 0;
    {
      auto db = open_storage(app);
      if (!db) throw std::runtime_error(db.error().trail);
      bytes = seed_realistic_clients(*db, *app.clock, kClients);
    }
    // As after a program's session: everything in the main file.
    if (!fold_log(database())) throw std::runtime_error("fold");
    std::cerr << fmt::format("{} clients, average profile {} bytes\n", kClients, bytes / kClients);
  }

  std::string database() const { return (app.app_data_dir / "vellumark.db").string(); }

  // One command through the dispatcher; returns its reply text.
  Reply call(const std::string& name, Json payload) { return bench.call(name, std::move(payload)); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Runs sqlite3 on the database with `sql`, its output going to `output` (a file path). Gives the
// child's CPU time in ms, or a negative value when it could not run or failed.
double run_sqlite3(const std::string& database, const std::string& sql, const char* output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::string db = database;
  std::string query = sql;
  char* argv[] = {const_cast<char*>("sqlite3"),
                  const_cast<char*>("-batch"),
                  const_cast<char*>("-separator"),
                  const_cast<char*>(""),
                  const_cast<char*>("-newline"),
                  const_cast<char*>(""),
                  db.data(),
                  query.data(),
                  nullptr};
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return cpu_ms_of(usage);
}

void BM_ListClients(benchmark::State& state) {
  Fixture& f = fixture();
  double cpu = 0;
  double peak = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    double rss = own_memory_mib("VmRSS:");
    restart_own_peak();
    double before = process_cpu_ms();
    {
      Reply reply = f.call("list_clients", Json::object());
      bytes = reply.text().size();
      cpu += process_cpu_ms() - before;
    }
    peak = std::max(peak, own_memory_mib("VmHWM:") - rss);
  }
  state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
  state.counters["peak_mb"] = peak;
  state.counters["reply_mb"] = static_cast<double>(bytes) / (1 << 20);
}

// The floor: sqlite3 printing the same JSON into a file, whose text is compared with the reply
// once before timing.
void BM_Sqlite3CliListFloor(benchmark::State& state) {
  Fixture& f = fixture();
  std::string printed = (f.bench.folder / "sqlite3-list.json").string();
  if (run_sqlite3(f.database(), kSqliteListJson, printed.c_str()) < 0) {
    state.SkipWithError("sqlite3 is not installed or failed");
    return;
  }
  std::stringstream text;
  text << std::ifstream(printed, std::ios::binary).rdbuf();
  std::string reply(f.call("list_clients", Json::object()).text());
  if (text.str() != reply) {
    state.SkipWithError("sqlite3 printed another text than list_clients replies");
    return;
  }
  double cpu = 0;
  for (auto _ : state) {
    double used = run_sqlite3(f.database(), kSqliteListJson, "/dev/null");
    if (used < 0) {
      state.SkipWithError("sqlite3 failed");
      break;
    }
    cpu += used;
  }
  state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
}

// Saving one card that changed, as the client store does after an edit.
void BM_UpsertClient(benchmark::State& state) {
  Fixture& f = fixture();
  Json payload = {
      {"input",
       {{"id", "client-04242"}, {"stage", "documents"}, {"profile", realistic_profile(4242)}}}};
  Json& profile = payload["input"]["profile"];
  static std::int64_t edit = 0;
  long flushed = 0;
  double cpu = 0;
  for (auto _ : state) {
    ++edit;
    profile["updatedTs"] = 1800000000000 + edit;
    profile["values"]["field_007"] = fmt::format("Правка {}", edit);
    long before = flushes.load();
    double cpu_before = process_cpu_ms();
    benchmark::DoNotOptimize(f.call("upsert_client", payload));
    cpu += process_cpu_ms() - cpu_before;
    flushed += flushes.load() - before;
  }
  state.counters["fdatasyncs"] =
      static_cast<double>(flushed) / static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
}

// The first save of a session (or the first after the log was folded): the log starts anew.
void BM_UpsertClientFirstOfSession(benchmark::State& state) {
  Fixture& f = fixture();
  Json payload = {
      {"input",
       {{"id", "client-04243"}, {"stage", "documents"}, {"profile", realistic_profile(4243)}}}};
  Json& profile = payload["input"]["profile"];
  static std::int64_t edit = 0;
  long flushed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!fold_log(f.database())) state.SkipWithError("fold failed");
    profile["updatedTs"] = 1900000000000 + ++edit;
    state.ResumeTiming();
    long before = flushes.load();
    benchmark::DoNotOptimize(f.call("upsert_client", payload));
    flushed += flushes.load() - before;
  }
  state.counters["fdatasyncs"] =
      static_cast<double>(flushed) / static_cast<double>(state.iterations());
}

void BM_ChangeClientStage(benchmark::State& state) {
  Fixture& f = fixture();
  const char* stages[] = {"documents", "pack_ready"};
  int i = 0;
  long flushed = 0;
  for (auto _ : state) {
    Json payload = {{"input", {{"client_id", "client-00042"}, {"stage", stages[i++ % 2]}}}};
    long before = flushes.load();
    benchmark::DoNotOptimize(f.call("change_client_stage", payload));
    flushed += flushes.load() - before;
  }
  state.counters["fdatasyncs"] =
      static_cast<double>(flushed) / static_cast<double>(state.iterations());
}

// The end of a session in which a card was saved: close_storage() folds the log into the file
// once the base checks sound. The argument picks what is timed: 0 the whole end (the check
// through the log, then the fold), 1 the check alone, 2 the fold alone, as the end of a session
// did before it checked. Each run saves a changed card first (not timed), so the log always holds
// a save's pages.
void BM_EndOfSessionAfterASave(benchmark::State& state) {
  Fixture& f = fixture();
  Json payload = {
      {"input",
       {{"id", "client-04244"}, {"stage", "documents"}, {"profile", realistic_profile(4244)}}}};
  static std::int64_t edit = 0;
  double cpu = 0;
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    payload["input"]["profile"]["updatedTs"] = 2000000000000 + ++edit;
    f.call("upsert_client", payload);
    double rss = own_memory_mib("VmRSS:");
    restart_own_peak();
    double cpu_before = process_cpu_ms();
    state.ResumeTiming();
    if (state.range(0) == 0) {
      close_storage(f.app);
    } else if (state.range(0) == 1) {
      if (!check_database_file(f.database())) state.SkipWithError("the base fails its check");
    } else {
      auto db = Connection::open(f.database());
      if (!db || !db->keep_log_on_close() || !db->exec("PRAGMA wal_checkpoint(TRUNCATE)") ||
          !db->keep_log_on_close(false)) {
        state.SkipWithError("the fold failed");
      }
    }
    state.PauseTiming();
    cpu += process_cpu_ms() - cpu_before;
    peak = std::max(peak, own_memory_mib("VmHWM:") - rss);
    if (!fold_log(f.database())) state.SkipWithError("the log was not folded");
    state.ResumeTiming();
  }
  state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
  state.counters["peak_mb"] = peak;
}

// Opening storage also looks for temporary copies a killed backup or restore left: the data
// folder and the backups folder are listed on every opening. The argument is the number of
// finished backups in the backups folder.
void BM_OpenStorageWithBackups(benchmark::State& state) {
  std::string pattern = (fs::current_path() / "storage-bench-open-XXXXXX").string();
  fs::path folder = ::mkdtemp(pattern.data());
  SystemClock clock;
  AppContext app;
  app.app_data_dir = folder / "data";
  app.clock = &clock;
  if (!open_storage(app)) {
    state.SkipWithError("cannot open storage");
    return;
  }
  fs::create_directories(app.app_data_dir / "backups");
  for (int64_t n = 0; n < state.range(0); ++n) {
    std::ofstream(app.app_data_dir / "backups" / fmt::format("vellumark-{}.db", 1700000000 + n));
  }
  for (auto _ : state) benchmark::DoNotOptimize(open_storage(app));
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

BENCHMARK(BM_OpenStorageWithBackups)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sqlite3CliListFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7);
BENCHMARK(BM_ListClients)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Repetitions(7);
BENCHMARK(BM_UpsertClient)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Repetitions(7);
BENCHMARK(BM_UpsertClientFirstOfSession)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Repetitions(7);
BENCHMARK(BM_EndOfSessionAfterASave)
    ->ArgName("part")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7);
BENCHMARK(BM_ChangeClientStage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Repetitions(7);

}  // namespace
}  // namespace vellumark

BENCHMARK_MAIN();
