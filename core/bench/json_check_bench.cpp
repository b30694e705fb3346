// Speed of checking stored client cards before they are spliced into the list reply, in bytes
// per second of card text: the core's own check against the JSON library's acceptor, which is
// what the list used before. Run by hand: build/test/bench/json_check_bench.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "json/json_check.h"
#include "realistic_card.h"

namespace vellumark {
namespace {

// A hundred different cards, about 800 KB of text together.
const std::vector<std::string>& cards() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> all;
    for (int n = 0; n < 100; ++n) all.push_back(dump_compact(realistic_profile(n)));
    return all;
  }();
  return texts;
}

template <class Check>
void check_all(benchmark::State& state, Check check) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& card : cards()) {
      if (!check(card)) state.SkipWithError("a card was refused");
      bytes += card.size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_JsonObjectCheck(benchmark::State& state) { check_all(state, is_json_object_text); }

void BM_JsonLibraryAccept(benchmark::State& state) {
  check_all(state, [](const std::string& text) { return Json::accept(text); });
}

BENCHMARK(BM_JsonObjectCheck);
BENCHMARK(BM_JsonLibraryAccept);

}  // namespace
}  // namespace vellumark

BENCHMARK_MAIN();
