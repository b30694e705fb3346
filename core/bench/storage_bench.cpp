// Speed of the client commands on a broker's full database: 10,000 clients with card profiles
// of about 8 KB. Every command goes through the dispatcher as a page request does, up to the
// reply's JSON text that the shell hands to the page. The floor is the same list query run by the
// sqlite3 command-line program on the same file. Run by hand:
// build/bench/storage_bench [--benchmark_filter=...].
//
// The database lives in a fresh folder under the current directory (a real disk, so commits pay
// for their flushes), removed at the end.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <string>

#include "bench_app.h"
#include "lib/app_storage.h"
#include "storage/clients.h"
#include "storage/database.h"

extern char** environ;

namespace vellumark {
namespace {

namespace fs = std::filesystem;

constexpr int kClients = 10000;

// A card as the page keeps it, with the members the client store writes; about 8 KB as text.
Json realistic_profile(int n) {
  Json values = Json::object();
  const char* samples[] = {"Иванов Иван Иванович",
                           "45 06 123456",
                           "ГУ МВД России по г. Москве",
                           "12.03.1985",
                           "г. Москва, ул. Профсоюзная, д. 104, кв. 17",
                           "ООО «Ромашка»",
                           "Ведущий инженер",
                           "185000",
                           "7701234567"};
  for (int f = 0; f < 125; ++f) {
    values[fmt::format("field_{:03}", f)] = fmt::format("{} {}", samples[(n + f) % 9], f);
  }
  Json history = Json::array();
  for (int h = 0; h < 12; ++h) {
    history.push_back({{"ts", 1700000000000 + n * 1000 + h},
                       {"text", fmt::format("Стадия изменена на «Документы» ({})", h)}});
  }
  Json docs = Json::array();
  for (int d = 0; d < 4; ++d) {
    docs.push_back({{"id", fmt::format("doc-doc-{}", 1700000000000 + n * 10 + d)},
                    {"name", fmt::format("паспорт-{}.pdf", d)},
                    {"status", "done"}});
  }
  Json profile = {
      {"name", fmt::format("Клиент {} Петрович", n)},
      {"phone", "+7 (916) 123-45-67"},
      {"object", "Квартира, вторичный рынок"},
      {"updated", "12.05.2025"},
      {"updatedTs", 1747000000000 + n},
      {"docs", docs},
      {"bankStates", {{"sber", "ready"}, {"vtb", "missing"}, {"alfa", "sent"}}},
      {"missing", {"field_003", "field_017", "field_044"}},
      {"values", values},
      {"instances", {{{"role", "coborrower"}, {"values", {{"field_001", "Иванова Мария"}}}}}},
      {"folderLink", fmt::format("/home/broker/Клиенты/Клиент {}", n)},
      {"history", history},
      {"reminders", {{{"date", "2025-06-01"}, {"note", "Позвонить по оценке"}, {"done", false}}}},
  };
  return profile;
}

// A folder with the filled database, shared by every benchmark of the run.
struct Fixture {
  BenchApp bench{"storage-bench"};
  AppContext& app = bench.app;

  Fixture() {
    auto db = open_storage(app);
    if (!db) throw std::runtime_error(db.error());
    if (!db->exec("BEGIN")) throw std::runtime_error("begin");
    std::size_t bytes = 0;
    for (int n = 0; n < kClients; ++n) {
      Json profile = realistic_profile(n);
      bytes += dump_compact(profile).size();
      auto stored = upsert_client_row(*db, *app.clock, fmt::format("client-{:05}", n),
                                      static_cast<ClientStage>(n % 6), profile);
      if (!stored) throw std::runtime_error(stored.error());
    }
    if (!db->exec("COMMIT")) throw std::runtime_error("commit");
    std::cerr << fmt::format("{} clients, average profile {} bytes\n", kClients, bytes / kClients);
  }

  // One command through the dispatcher; returns its reply text.
  Reply call(const std::string& name, Json payload) { return bench.call(name, std::move(payload)); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ListClients(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(f.call("list_clients", Json::object()));
}

void BM_UpsertClient(benchmark::State& state) {
  Fixture& f = fixture();
  Json payload = {
      {"input",
       {{"id", "client-04242"}, {"stage", "documents"}, {"profile", realistic_profile(4242)}}}};
  for (auto _ : state) benchmark::DoNotOptimize(f.call("upsert_client", payload));
}

void BM_ChangeClientStage(benchmark::State& state) {
  Fixture& f = fixture();
  const char* stages[] = {"documents", "pack_ready"};
  int i = 0;
  for (auto _ : state) {
    Json payload = {{"input", {{"client_id", "client-00042"}, {"stage", stages[i++ % 2]}}}};
    benchmark::DoNotOptimize(f.call("change_client_stage", payload));
  }
}

// The floor: the sqlite3 program running the list query on the same file, output discarded.
void BM_Sqlite3CliListFloor(benchmark::State& state) {
  Fixture& f = fixture();
  std::string database = (f.app.app_data_dir / "vellumark.db").string();
  std::string query =
      "SELECT id, stage, created_at, updated_at, profile_json FROM clients "
      "ORDER BY updated_at DESC, created_at ASC";
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("sqlite3"), database.data(), query.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("sqlite3 is not installed");
      break;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("sqlite3 failed");
      break;
    }
  }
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
BENCHMARK(BM_ListClients)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7);
BENCHMARK(BM_UpsertClient)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7);
BENCHMARK(BM_ChangeClientStage)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7);

}  // namespace
}  // namespace vellumark

BENCHMARK_MAIN();
