// Speed of reading one request of the page (the JSON text its bridge writes) into the command
// request, for client profiles from a usual card up to a million members. The floor is the JSON
// library's own insertion-ordered object, which finds keys by a walk. Run by hand:
// build/bench/bridge_message_bench [--benchmark_filter=...].

#include <benchmark/benchmark.h>

#include <string>

#include "dispatch/bridge_message.h"

namespace vellumark {
namespace {

// An upsert_client request whose profile has `members` keys in no sorted order.
std::string upsert_message(std::int64_t members) {
  std::string text =
      R"({"cmd":"upsert_client","args":{"input":{"id":"c1","stage":"new","profile":{)";
  for (std::int64_t i = members; i > 0; --i) {
    text += "\"field_" + std::to_string(i) + "\":\"value " + std::to_string(i) + "\"";
    if (i > 1) text += ',';
  }
  return text + "}}}}";
}

void ReadBridgeMessage(benchmark::State& state) {
  const std::string text = upsert_message(state.range(0));
  for (auto _ : state) {
    Result<CommandRequest> request = read_bridge_message(text);
    if (!request) state.SkipWithError(request.error().trail.c_str());
    benchmark::DoNotOptimize(request);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["members"] = static_cast<double>(state.range(0));
}
BENCHMARK(ReadBridgeMessage)
    ->Arg(100)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// The floor: the same text read into the library's own ordered object.
void ParseWithLinearObject(benchmark::State& state) {
  const std::string text = upsert_message(state.range(0));
  for (auto _ : state) {
    nlohmann::ordered_json message = nlohmann::ordered_json::parse(text);
    benchmark::DoNotOptimize(message);
  }
  state.counters["members"] = static_cast<double>(state.range(0));
}
BENCHMARK(ParseWithLinearObject)
    ->Arg(100)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vellumark

BENCHMARK_MAIN();
