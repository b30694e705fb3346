// What one import can cost at most: `import_and_ocr` through the dispatcher on documents made to
// be expensive, with the real pdftotext, pdftoppm and Tesseract, reporting the time to the answer,
// the growth of this process's peak memory (the core's) and the children's peak, against the
// import's deadline.
//   1. a PNG of 30,000 x 30,000 pixels in about 1 MB (the passport page enlarged five times on a
//      white field): scaled down before Tesseract sees it; the target is an answer within 10 s and
//      the program with its children growing by at most 300 MB;
//   2. the passport page scanned at 300 and at 600 dpi (rendered by pdftoppm): within the bound,
//      so they must read exactly as Tesseract reads them when run by hand on the file, as the
//      program ran it before pictures had a bound;
//   3. a text PDF of 10,000 pages (the text layer is cut at the cap, pdftotext stopped there);
//   4. a scan of three pages of 9,000 points a side (each page render is cropped and refused);
//   5. recognition programs that never end (fakes that spin: a hostile PDF would keep the real ones
//      busy the same way), under the program's own deadline, so this one takes about that long.
// The pictures of 1 are drawn in this process row by row (a few megabytes) before anything else,
// so that the children's peak reported for 1 is recognition's own.
// Run by hand: build/test/bench/import_bench [--quick] (--quick leaves out the fifth).

#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/process.h"
#include "base/text.h"
#include "bench_app.h"
#include "dispatch/file_tokens.h"
#include "json/json.h"
#include "ocr/ocr_runners.h"
#include "ocr/ocr_tools.h"
#include "ocr/picture_fixtures.h"
#include "ocr/scan_fixtures.h"
#include "process_memory.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

// Peak resident memory of the largest ended child, in MiB.
double children_peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Runs `draw` in a child process, so that drawing a large fixture takes none of our memory.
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
    app.env = [this](std::string_view name) -> std::optional<std::string> {
      auto found = variables.find(std::string(name));
      if (found == variables.end()) return std::nullopt;
      return found->second;
    };
    bench.call("create_client", {{"input", {{"id", "c1"}}}});
  }

  // Imports `file`, prints what it cost and gives the reply.
  Json import(const std::string& what, const fs::path& file) {
    restart_own_peak();
    const double self_before = own_memory_mib("VmRSS:");
    const double children_before = children_peak_mib();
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
    const double self_peak = own_memory_mib("VmHWM:");
    const double self_growth = self_peak - self_before;
    const double children_peak = children_peak_mib();
    std::printf("%s (%.1f MB)\n", what.c_str(), static_cast<double>(fs::file_size(file)) / 1e6);
    std::printf("  answered in %.2f s (deadline %.0f s): %s\n", seconds, deadline,
                seconds <= deadline ? "within" : "PAST THE DEADLINE");
    std::printf(
        "  core peak memory %.0f -> %.0f MiB (growth %.1f MiB); children's peak %.0f MiB"
        " (before: %.0f MiB)\n",
        self_before, self_peak, self_growth, children_peak, children_before);
    std::printf("  status %s, %zu bytes of text kept, %zu values, picture \"%s\": %s\n",
                reply["document"]["ocr_status"].get<std::string>().c_str(),
                reply["document"]["ocr_text"].get<std::string>().size(), reply["extracted"].size(),
                reply["preview_file"].get<std::string>().c_str(),
                reply["ocr_message"].get<std::string>().c_str());
    last = {seconds, self_growth + children_peak};
    return reply;
  }

  // The time and growth of the last import: its seconds, and the core's growth plus the children's
  // peak in MiB.
  struct Cost {
    double seconds = 0;
    double growth_mib = 0;
  } last;

  // Tesseract's text for `picture` run by hand as the program ran it on every picture before
  // pictures had a bound: the same program, language data and command line, on the file itself.
  std::string tesseract_by_hand(const fs::path& picture) {
    OcrEnvironment env;
    env.path_variable = variables["PATH"];
    env.tesseract_locations = app.ocr.tesseract_locations;
    env.system_tessdata_dirs = app.ocr.system_tessdata_dirs;
    env.tesseract_env = app.ocr.tesseract_env;
    TesseractSetup setup = find_tesseract(env).value();
    std::vector<std::string> args{picture.string(), "stdout", "-l", setup.lang};
    if (setup.tessdata_dir) {
      args.push_back("--tessdata-dir");
      args.push_back(setup.tessdata_dir->string());
    }
    ProcessRequest request{setup.exe, args};
    for (const auto& [name, value] : env.tesseract_env)
      request.env_changes.emplace_back(name, value);
    ProcessOutcome outcome = run_process(request).value();
    return std::string(trim_unicode_space(outcome.out));
  }

  // Imports a picture within the bound and says whether it read as Tesseract reads it by hand.
  void import_as_before(const std::string& what, const fs::path& picture) {
    Json reply = import(what, picture);
    const std::string by_hand = tesseract_by_hand(picture);
    const bool same = reply["document"]["ocr_text"].get<std::string>() == by_hand;
    std::printf("  the same text as Tesseract by hand on the file (%zu bytes): %s\n\n",
                by_hand.size(), same ? "yes" : "NO");
  }
};

}  // namespace
}  // namespace vellumark

int main(int argc, char** argv) {
  using namespace vellumark;
  const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  try {
    Bench bench;
    std::printf("load average: ");
    std::fflush(stdout);
    std::system("cut -d' ' -f1-3 /proc/loadavg");
    std::printf("\n");

    const fs::path vast = bench.root / "30000 точек.png";
    test_support::write_png(vast, 30000, 30000,
                            test_support::enlarged_page(test_support::passport_page(), 5, 30000));
    bench.import("1. PNG of 30,000 x 30,000 pixels", vast);
    std::printf(
        "  targets: answer within 10 s: %s; program and children growing by at most "
        "300 MB: %.0f MiB, %s\n\n",
        bench.last.seconds <= 10 ? "met" : "MISSED", bench.last.growth_mib,
        bench.last.growth_mib <= 300 ? "met" : "MISSED");

    const fs::path text_pdf = bench.root / "паспорт.pdf";
    test_support::write_text_pdf(text_pdf, {test_support::passport_page()});
    for (int dpi : {300, 600}) {
      const fs::path root = bench.root / ("скан " + std::to_string(dpi));
      auto rendered = run_process({"/usr/bin/pdftoppm",
                                   {"-r", std::to_string(dpi), "-gray", "-png", "-singlefile",
                                    text_pdf.string(), root.string()}});
      if (!rendered || rendered->exit_code != 0) throw std::runtime_error("pdftoppm");
      bench.import_as_before("2. A4 page scanned at " + std::to_string(dpi) + " dpi",
                             root.string() + ".png");
    }

    const fs::path long_pdf = bench.root / "10000 страниц.pdf";
    const fs::path huge_scan = bench.root / "скан 9000 pt.pdf";
    in_child([&] {
      test_support::write_long_text_pdf(long_pdf, test_support::passport_page(), 10'000);
      test_support::write_drawing_pdf(huge_scan, 9000, 9000);
    });
    bench.import("3. text PDF of 10,000 pages", long_pdf);
    std::printf("\n");
    bench.import("4. scan of one page 9,000 points a side", huge_scan);
    std::printf("\n");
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
      bench.import("5. a PDF whose programs never end (spinning fakes)", long_pdf);
      std::printf("\n");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "import_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
