#pragma once
// The one way tests run a command: through the program's dispatcher and command table, as the
// page does. Commands run on the dispatcher's own threads; without a window's loop, each answer
// is handed over on the thread that ran the command.

#include <functional>
#include <future>
#include <memory>
#include <string>

#include "app/app_context.h"
#include "app/app_storage.h"
#include "commands/command_table.h"
#include "dispatch/command_request.h"
#include "dispatch/dispatcher.h"

namespace vellumark::test_support {

class CommandRunner {
 public:
  // Like the program's, the dispatcher folds the database's log when it goes.
  explicit CommandRunner(AppContext& app)
      : dispatcher_(
            app, command_table(), [](std::function<void()> fn) { fn(); }, 4, close_storage) {}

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

}  // namespace vellumark::test_support
