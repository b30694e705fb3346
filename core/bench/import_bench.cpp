// What one import can cost at most: `import_and_ocr` through the dispatcher on documents made to
// be expensive, with the real pdftotext, pdftoppm and Tesseract, reporting the time to the answer,
// the growth of this process's peak memory (the core's) and the children's peak, against the
// import's deadline.
//   1. a text PDF of 10,000 pages (the text layer is cut at the cap, pdftotext stopped there);
//   2. a scan of three pages of 9,000 points a side (each page render is cropped and refused);
//   3. recognition programs that never end (fakes that spin: a hostile PDF would keep the real ones
//      busy the same way), under the program's own deadline, so this one takes about that long.
// Run by hand: build/test/bench/import_bench [--quick] (--quick leaves out the third).

#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "bench_app.h"
#include "dispatch/file_tokens.h"
#include "json/json.h"
#include "ocr/scan_fixtures.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

// Peak resident memory in MiB: this process's, or that of its largest ended child.
double peak_mib(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Runs `draw` in a child process, so that drawing a fixture never raises our own peak memory.
void in_child(const std::function<void()>& draw) {
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    try {
      draw();
      _exit(0);
    } catch (...) {
      _exit(1);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("drawing failed");
}

struct Bench {
  BenchApp bench{"vellumark-import-bench"};
  AppContext& app = bench.app;
  fs::path root = bench.folder;
  std::map<std::string, std::string> variables;

  Bench() {
    const char* path = std::getenv("PATH");
    variables["PATH"] = path ? path : "/usr/bin:/bin";
    variables["TMPDIR"] = (root / "tmp").string();
    fs::create_directories(root / "tmp");
    app.env = [this](std::string_view name) -> std::optional<std::string> {
      auto found = variables.find(std::string(name));
      if (found == variables.end()) return std::nullopt;
      return found->second;
    };
    bench.call("create_client", {{"input", {{"id", "c1"}}}});
  }

  // Imports `file` and prints what it cost.
  void import(const std::string& what, const fs::path& file) {
    const double self_before = peak_mib(RUSAGE_SELF);
    const double children_before = peak_mib(RUSAGE_CHILDREN);
    std::string token = issue_token(TokenKind::import_file, file, *app.clock);
    const Steady::time_point start = Steady::now();
    Json reply =
        bench
            .call("import_and_ocr",
                  {{"input",
                    {{"client_id", "c1"}, {"source_token", token}, {"document_id", nullptr}}}})
            .value();
    const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
    const double deadline = std::chrono::duration<double>(app.ocr.import_limit).count();
    std::printf("%s (%.1f MB)\n", what.c_str(), static_cast<double>(fs::file_size(file)) / 1e6);
    std::printf("  answered in %.2f s (deadline %.0f s): %s\n", seconds, deadline,
                seconds <= deadline ? "within" : "PAST THE DEADLINE");
    std::printf("  core peak memory %.0f -> %.0f MiB (growth %.1f MiB); children's peak %.0f MiB\n",
                self_before, peak_mib(RUSAGE_SELF), peak_mib(RUSAGE_SELF) - self_before,
                std::max(children_before, peak_mib(RUSAGE_CHILDREN)));
    std::printf("  status %s, %zu bytes of text kept, %zu values, picture \"%s\": %s\n\n",
                reply["document"]["ocr_status"].get<std::string>().c_str(),
                reply["document"]["ocr_text"].get<std::string>().size(), reply["extracted"].size(),
                reply["preview_file"].get<std::string>().c_str(),
                reply["ocr_message"].get<std::string>().c_str());
  }
};

}  // namespace
}  // namespace vellumark

int main(int argc, char** argv) {
  using namespace vellumark;
  const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  try {
    Bench bench;
    const fs::path long_pdf = bench.root / "10000 страниц.pdf";
    const fs::path huge_scan = bench.root / "скан 9000 pt.pdf";
    in_child([&] {
      test_support::write_long_text_pdf(long_pdf, test_support::passport_page(), 10'000);
      test_support::write_drawing_pdf(huge_scan, 9000, 9000);
    });
    std::printf("load average: ");
    std::fflush(stdout);
    std::system("cut -d' ' -f1-3 /proc/loadavg");
    std::printf("\n");
    bench.import("1. text PDF of 10,000 pages", long_pdf);
    bench.import("2. scan of one page 9,000 points a side", huge_scan);
    if (!quick) {
      // Fakes that spin for ever in place of all three programs.
      const fs::path bin = bench.root / "spinning";
      fs::create_directories(bin);
      for (const char* name : {"pdftotext", "pdftoppm", "tesseract"}) {
        const fs::path program = bin / name;
        std::FILE* file = std::fopen(program.c_str(), "w");
        std::fputs("#!/bin/sh\nwhile :; do :; done\n", file);
        std::fclose(file);
        fs::permissions(program, fs::perms::owner_all);
      }
      bench.variables["PATH"] = bin.string();
      bench.variables["TESSERACT_PATH"] = (bin / "tesseract").string();
      bench.import("3. a PDF whose programs never end (spinning fakes)", long_pdf);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "import_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
