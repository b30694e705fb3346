// Speed of the bank packs, through the dispatcher as the page asks:
// - `load_bankpacks` over a cache with a pack for every bank of the interface's catalogue (the
//   packs the interface carries, each under several bank ids, signed with the test build's key):
//   it runs at every start.
// - `load_bankpacks` over a cache of 100,000 bank folders, more than a shelf may list.
// - a full `sync_bankpacks` of as many packs, each with an original form of 100 KB, from a
//   loopback HTTPS shelf into an empty cache.
// Needs a test build (its signing key). Run by hand: build/test/bench/bankpack_bench. The CPU
// column is the whole process's (the dispatcher's threads and, for the sync, the shelf's too).

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bankpack/pack_header.h"
#include "bankpack/shelf_fixture.h"
#include "bench_app.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using test_support::envelope_text;
using test_support::original_payload;
using test_support::TestShelf;
using test_support::TestSigner;

constexpr std::size_t kOriginalBytes = 100 * 1024;

// The interface's catalogue: a folder per bank with its record (bank.ts) and, where the
// interface carries the bank's pack, that pack (pack.json).
const fs::path kBankFolders = fs::path(VELLUMARK_APP_SOURCE) / "src/lib/catalogue/banks";

// The carried packs, renamed so that every bank of the catalogue has one: {bank id, pack text}.
// Empty when the folders hold no bank or no pack.
std::vector<std::pair<std::string, std::string>> bench_packs() {
  std::size_t banks = 0;
  std::vector<fs::path> carried;
  for (const auto& folder : fs::directory_iterator(kBankFolders)) {
    if (fs::exists(folder.path() / "bank.ts")) ++banks;
    if (fs::exists(folder.path() / "pack.json")) carried.push_back(folder.path() / "pack.json");
  }
  std::sort(carried.begin(), carried.end());
  std::vector<std::pair<std::string, std::string>> packs;
  for (std::size_t i = 0; i < banks && !carried.empty(); ++i) {
    std::ifstream file(carried[i % carried.size()]);
    Json pack = Json::parse(file);
    const std::string bank = fmt::format("bank{:02}", i);
    pack["bank_id"] = bank;
    packs.emplace_back(bank, pack.dump());
  }
  return packs;
}

struct Fixture {
  BenchApp bench{"bankpack-bench"};
  std::optional<TestSigner> signer = TestSigner::of_test_build();
  fs::path cache() const { return bench.app.app_data_dir / "bankpacks"; }
  // The reply text as the page receives it (the page parses it, so the benchmark does not).
  Reply call(const std::string& name, Json payload) { return bench.call(name, std::move(payload)); }
};

void BM_LoadBankpacks(benchmark::State& state) {
  Fixture f;
  if (!f.signer) return state.SkipWithError("not a test build: no signing key of its own");
  const auto packs = bench_packs();
  if (packs.empty()) return state.SkipWithError("no bank or no carried pack in the catalogue");
  std::uint64_t bytes = 0;
  for (const auto& [bank, pack] : packs) {
    const std::string text = envelope_text(*f.signer, pack);
    bytes += text.size();
    test_support::put_cached_pack(f.cache(), bank, text);
  }
  std::optional<Reply> reply;
  for (auto _ : state) reply = f.call("load_bankpacks", Json::object());
  const std::size_t loaded = reply->value().size();
  if (loaded != packs.size()) state.SkipWithError("not every pack loaded");
  state.counters["packs"] = static_cast<double>(loaded);
  state.counters["cache_bytes"] = static_cast<double>(bytes);
  state.counters["reply_bytes"] = static_cast<double>(reply->text().size());
}

// A cache no sync of the program would leave: 100,000 bank folders, each with a verified pack.
// A scan reads as many pack files as a shelf may list and says that it stopped.
void BM_LoadOverfullCache(benchmark::State& state) {
  Fixture f;
  if (!f.signer) return state.SkipWithError("not a test build: no signing key of its own");
  const auto packs = bench_packs();
  if (packs.empty()) return state.SkipWithError("no bank or no carried pack in the catalogue");
  const std::string text = envelope_text(*f.signer, packs.front().second);
  for (int i = 0; i < 100'000; ++i) {
    test_support::put_cached_pack(f.cache(), fmt::format("b{:06}", i), text);
  }
  std::optional<Reply> reply;
  for (auto _ : state) reply = f.call("load_bankpacks", Json::object());
  state.counters["packs"] = static_cast<double>(reply->value().size());
}

void BM_SyncFromLoopbackShelf(benchmark::State& state) {
  Fixture f;
  if (!f.signer) return state.SkipWithError("not a test build: no signing key of its own");
  TestShelf shelf;
  f.bench.app.http = shelf.http();
  std::mt19937 random(7);
  const auto packs = bench_packs();
  if (packs.empty()) return state.SkipWithError("no bank or no carried pack in the catalogue");
  Json entries = Json::array();
  for (const auto& [bank, pack] : packs) {
    std::string blank(kOriginalBytes, '\0');
    for (char& c : blank) c = static_cast<char>(random());
    shelf.put("packs/" + bank + ".signed.json", envelope_text(*f.signer, pack));
    shelf.put("orig/" + bank + ".signed.json",
              envelope_text(*f.signer, original_payload(bank + ".pdf", blank)));
    // The entry names the pack's own version: the sync takes no pack its entry does not name.
    const std::string version = read_pack_header(pack).version.value_or("");
    entries.push_back(test_support::shelf_entry(bank, version, "packs/" + bank + ".signed.json",
                                                "orig/" + bank + ".signed.json"));
  }
  shelf.put("index.signed.json", test_support::index_text(*f.signer, entries));
  const Json request = {{"known", Json::object()}, {"indexUrl", shelf.index_url()}};
  std::optional<Reply> reply;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(f.cache());
    state.ResumeTiming();
    reply = f.call("sync_bankpacks", request);
  }
  const std::size_t synced = reply->value().size();
  if (synced != packs.size()) state.SkipWithError("not every pack was synced");
  state.counters["packs"] = static_cast<double>(synced);
}

BENCHMARK(BM_LoadBankpacks)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(7);
// One cache for all its runs: making 100,000 folders takes far longer than reading them.
BENCHMARK(BM_LoadOverfullCache)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_SyncFromLoopbackShelf)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(5);

}  // namespace
}  // namespace vellumark

BENCHMARK_MAIN();
