// The cost of listing a client's folder again and again, as the card does at every opening:
// `list_client_folder` through the dispatcher, as the page asks, over a folder of scans. Each
// listing issues one file token per file and every token lives for 15 minutes, so by the 30th
// listing the store holds the tokens of 29 listings before; the 30th must cost what the first
// did. Prints the time of listings 1, 2, 10 and 30, their ratio and the tokens then held.
//
// Run by hand from the repository root:
//   build/test/bench/folder_listing_bench [files (2000)] [listings (30)]
// The folder lies in a fresh folder under the current directory, removed at the end.

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_app.h"
#include "dispatch/file_tokens.h"
#include "documents/client_folders.h"
#include "storage/setting_keys.h"
#include "storage/settings.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int run(int files, int listings) {
  BenchApp bench("folder-listing-bench");
  const fs::path clients = bench.folder / "Клиенты";
  const fs::path folder = clients / "Иванов Иван Иванович";
  fs::create_directories(folder);
  fs::create_directories(bench.app.app_data_dir);
  for (int i = 0; i < files; ++i) {
    std::ofstream(folder / fmt::format("скан {:05}.pdf", i)) << "%PDF-1.7";
  }
  if (auto saved = save_settings(bench.app.app_data_dir,
                                 {{std::string(setting_key::clients_folder), clients.string()}});
      !saved) {
    fmt::print(stderr, "{}\n", saved.error().trail);
    return 1;
  }

  const Json args = {{"dir", folder.string()}};
  std::vector<double> ms;
  for (int i = 0; i < listings; ++i) {
    const auto start = Clock::now();
    Reply reply = bench.call("list_client_folder", args);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (i == 0 && reply.text().size() < static_cast<std::size_t>(files) * 64) {
      fmt::print(stderr, "the listing did not list the folder: {}\n", reply.text().substr(0, 200));
      return 1;
    }
  }

  fmt::print("list_client_folder of {} files, {} listings in a row\n", files, listings);
  for (int n : {1, 2, 10, listings}) {
    if (n <= listings) fmt::print("  listing {:>3}: {:8.1f} ms\n", n, ms[n - 1]);
  }
  fmt::print("  listing {} / listing 1: {:.2f}\n", listings, ms.back() / ms.front());
  fmt::print("  tokens held after the last: {}\n", token_store().size());
  return 0;
}

}  // namespace
}  // namespace vellumark

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int listings = argc > 2 ? std::atoi(argv[2]) : 30;
  if (files < 1 || listings < 1) {
    fmt::print(stderr, "usage: folder_listing_bench [files] [listings]\n");
    return 2;
  }
  return vellumark::run(files, listings);
}
