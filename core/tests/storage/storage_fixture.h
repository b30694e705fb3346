#pragma once
// Shared builders for tests over real files: a private temporary folder and an application
// context whose data folder lies inside the temporary folder.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>

#include "base/fake_clock.h"
#include "base/temp_dir.h"
#include "lib/app_context.h"
#include "lib/command_table.h"
#include "lib/dispatcher.h"

namespace vellumark::testing {

// An application context whose data folder ("data", not yet created) lies in a temporary
// folder, with a fake clock.
struct TestApp {
  TempDir temp;
  FakeClock clock;
  AppContext app;
  TestApp() {
    app.app_data_dir = temp.path() / "data";
    app.local_data_dir = temp.path() / "state";
    app.clock = &clock;
  }
  std::filesystem::path data() const { return app.app_data_dir; }
  std::filesystem::path database() const { return app.app_data_dir / "vellumark.db"; }
};

// Sends commands through the program's dispatcher and command table, as the page does.
class CommandRunner {
 public:
  explicit CommandRunner(AppContext& app)
      : dispatcher_(app, command_table(), [](std::function<void()> fn) { fn(); }) {}

  // Starts `name` with `payload`; the future holds its one answer, the reply text parsed back.
  std::future<Result<Json>> start(const std::string& name, Json payload = Json::object()) {
    auto answer = std::make_shared<std::promise<Result<Json>>>();
    std::future<Result<Json>> reply = answer->get_future();
    dispatcher_.handle_request({name, std::move(payload)}, [answer](Result<Reply> r) {
      answer->set_value(r.transform([](const Reply& text) { return text.value(); }));
    });
    return reply;
  }
  // Runs `name` with `payload` and waits for its answer.
  Result<Json> call(const std::string& name, Json payload = Json::object()) {
    return start(name, std::move(payload)).get();
  }
  // Runs `name` with `payload` and waits for its answer as the text the page receives.
  Result<Reply> call_text(const std::string& name, Json payload = Json::object()) {
    std::promise<Result<Reply>> answer;
    dispatcher_.handle_request({name, std::move(payload)},
                               [&answer](Result<Reply> r) { answer.set_value(std::move(r)); });
    return answer.get_future().get();
  }

 private:
  Dispatcher dispatcher_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vellumark::testing
