// Speed of importing a scanned PDF: `import_and_ocr` through the dispatcher (token, copy, hash,
// database rows, page images, Tesseract per page, value extraction) against the floor of running
// pdftoppm and Tesseract by hand on the same 3-page scan, once with Tesseract's OpenMP threads and
// once with OMP_THREAD_LIMIT=1. The command recognises the pages at the same time, one Tesseract
// each; by hand they run one after another. The program runs Tesseract with the faster setting
// (one thread: OpenMP threads of three runs at once fight for the cores). Run by hand:
// build/test/bench/ocr_bench [--benchmark_filter=...].

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/app_context.h"
#include "base/clock.h"
#include "base/process.h"
#include "commands/command_table.h"
#include "dispatch/command_request.h"
#include "dispatch/dispatcher.h"
#include "dispatch/file_tokens.h"
#include "json/json.h"
#include "ocr/scan_fixtures.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// The one-thread setting is what OcrSettings gives; the other leaves OpenMP to Tesseract.
enum Threads { kOneThread = 0, kOpenMp = 1 };

struct Fixture {
  fs::path root;
  fs::path scan;
  SystemClock clock;
  AppContext app;
  std::unique_ptr<Dispatcher> dispatcher;

  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "vellumark-ocr-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    root = pattern;
    scan = root / "scan.pdf";
    std::vector<test_support::PageLines> pages(3, test_support::passport_page());
    pages[1].push_back("Место работы: ООО «Вектор»");
    pages[2].push_back("Средний доход: 95 000,00");
    test_support::write_scanned_pdf(scan, pages);
    app.app_data_dir = root / "data";
    app.local_data_dir = root / "state";
    app.clock = &clock;
    dispatcher =
        std::make_unique<Dispatcher>(app, command_table(), [](std::function<void()> fn) { fn(); });
    call("create_client", {{"input", {{"id", "c1"}}}});
  }
  ~Fixture() {
    dispatcher.reset();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  Json call(const std::string& name, Json payload) {
    std::promise<Result<Reply>> answer;
    dispatcher->handle_request({name, std::move(payload)},
                               [&](Result<Reply> r) { answer.set_value(std::move(r)); });
    Result<Reply> reply = answer.get_future().get();
    if (!reply) throw std::runtime_error(name + ": " + reply.error().trail);
    return reply->value();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ImportCommand(benchmark::State& state) {
  Fixture& f = fixture();
  unsetenv("OMP_THREAD_LIMIT");
  f.app.ocr.tesseract_env = OcrSettings{}.tesseract_env;
  if (state.range(0) == kOpenMp) f.app.ocr.tesseract_env.clear();
  for (auto _ : state) {
    std::string token = issue_token(TokenKind::import_file, f.scan, f.clock);
    Json reply = f.call(
        "import_and_ocr",
        {{"input", {{"client_id", "c1"}, {"source_token", token}, {"document_id", nullptr}}}});
    if (reply["document"]["ocr_status"] != "done") {
      state.SkipWithError(reply["ocr_message"].get<std::string>().c_str());
      return;
    }
  }
}

// pdftoppm, then Tesseract on each page image, as someone would type them.
void BM_ByHand(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  if (state.range(0) == kOneThread) env.emplace_back("OMP_THREAD_LIMIT", "1");
  const std::string script = fmt::format(
      "set -e; d=$(mktemp -d); pdftoppm -png -r 200 -f 1 -l 3 '{}' \"$d/page\"; "
      "for p in \"$d\"/page*.png; do tesseract \"$p\" stdout -l rus+eng; done; rm -r \"$d\"",
      f.scan.string());
  for (auto _ : state) {
    // No time limit worth the name: the floor is measured however long it takes.
    auto run = run_process({"/bin/sh", {"-c", script}, std::nullopt, env, std::chrono::hours(1)});
    if (!run || run->exit_code != 0) {
      state.SkipWithError("pdftoppm or tesseract failed");
      return;
    }
    benchmark::DoNotOptimize(run->out);
  }
}

BENCHMARK(BM_ByHand)
    ->Arg(kOneThread)
    ->Arg(kOpenMp)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_ImportCommand)
    ->Arg(kOneThread)
    ->Arg(kOpenMp)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);

}  // namespace
}  // namespace vellumark

BENCHMARK_MAIN();
