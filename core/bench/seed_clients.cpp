// Fills a data folder with realistic client cards of about 8 KB each, for the window benchmarks
// of a broker's full base:
//   seed_clients <application-data folder> <count>
// The cards are saved in one transaction and the log folded into the database file, as after a
// program's session.

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "app/app_context.h"
#include "app/app_storage.h"
#include "base/clock.h"
#include "realistic_card.h"
#include "storage/database.h"

int main(int argc, char** argv) {
  using namespace vellumark;
  if (argc != 3) {
    std::cerr << "usage: seed_clients <application-data folder> <count>\n";
    return 2;
  }
  try {
    const auto start = std::chrono::steady_clock::now();
    SystemClock clock;
    AppContext app;
    app.app_data_dir = argv[1];
    app.clock = &clock;
    const int count = std::atoi(argv[2]);
    std::size_t bytes = 0;
    {
      auto db = open_storage(app);
      if (!db) throw std::runtime_error(db.error().trail);
      bytes = seed_realistic_clients(*db, clock, count);
    }
    auto database = database_file(app);
    if (!database || !fold_log(*database)) throw std::runtime_error("the log was not folded");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    std::cout << fmt::format("{} clients of {} bytes on average in {} ms\n", count,
                             count ? bytes / count : 0, ms);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "seed_clients: " << e.what() << "\n";
    return 1;
  }
}
