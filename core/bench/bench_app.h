#pragma once
// The program's command table and dispatcher over a fresh data folder, for benchmarks that send
// commands as the page does. The folder lies under the current directory (a real disk, so writes
// pay for their flushes) and is removed at the end, unless VELLUMARK_BENCH_KEEP=1, which keeps it
// and prints its path.

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/app_context.h"
#include "base/clock.h"
#include "commands/command_table.h"
#include "dispatch/command_request.h"
#include "dispatch/dispatcher.h"
#include "json/json.h"

namespace vellumark {

class BenchApp {
 public:
  // Makes <current directory>/<prefix>-XXXXXX with the data folder "data" in it (not created).
  explicit BenchApp(const std::string& prefix) {
    std::string pattern = (std::filesystem::current_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    app.app_data_dir = folder / "data";
    app.clock = &clock_;
    // Answers are handed over on the thread that ran the command: there is no window's loop.
    dispatcher_ =
        std::make_unique<Dispatcher>(app, command_table(), [](std::function<void()> fn) { fn(); });
  }
  ~BenchApp() {
    dispatcher_.reset();
    if (const char* keep = std::getenv("VELLUMARK_BENCH_KEEP"); keep && *keep == '1') {
      std::cerr << "kept " << folder << "\n";
      return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  BenchApp(const BenchApp&) = delete;
  BenchApp& operator=(const BenchApp&) = delete;

  // One command through the dispatcher; its reply text, or an exception with its failure's trail.
  Reply call(const std::string& name, Json payload) {
    Result<Reply> reply = answer(name, std::move(payload));
    if (!reply) throw std::runtime_error(reply.error().trail);
    return std::move(*reply);
  }

  // One command through the dispatcher; its answer as the page would get it, a failure included.
  Result<Reply> answer(const std::string& name, Json payload) {
    std::promise<Result<Reply>> answer;
    dispatcher_->handle_request({name, std::move(payload)},
                                [&](Result<Reply> r) { answer.set_value(std::move(r)); });
    return answer.get_future().get();
  }

  std::filesystem::path folder;  // the benchmark's own folder
  AppContext app;                // the application handle the commands receive

 private:
  SystemClock clock_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

}  // namespace vellumark
