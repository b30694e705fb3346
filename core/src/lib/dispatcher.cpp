#include "lib/dispatcher.h"

#include <fmt/format.h>

#include "lib/plugin_access.h"

namespace vellumark {

Dispatcher::Dispatcher(AppContext& app, std::vector<CommandSpec> table,
                       MainThreadPoster post_to_main, unsigned task_threads)
    : app_(app),
      table_(std::move(table)),
      post_to_main_(std::move(post_to_main)),
      tasks_(task_threads) {}

bool Dispatcher::dispatch(CommandRequest request, ReplyFn reply) {
  for (const CommandSpec& spec : table_) {
    if (spec.name != request.name) continue;
    WorkQueue& queue = spec.mode == CommandMode::call ? calls_ : tasks_;
    queue.post([this, &spec, request = std::move(request), reply = std::move(reply)]() mutable {
      run(spec, std::move(request), std::move(reply));
    });
    return true;
  }
  return false;
}

void Dispatcher::run(const CommandSpec& spec, CommandRequest request, ReplyFn reply) {
  Result<Reply> outcome = fail("");
  try {
    CommandArgs args(request.name, request.payload);
    outcome = spec.body(app_, args);
  } catch (const std::exception& e) {
    // A body throws only on a programming error; the page still gets its one answer.
    outcome = fail(fmt::format("internal error in {}: {}", request.name, e.what()));
  }
  post_to_main_([reply = std::move(reply), outcome = std::move(outcome)]() mutable {
    reply(std::move(outcome));
  });
}

void Dispatcher::handle_request(CommandRequest request, ReplyFn reply) {
  if (is_plugin_command(request.name)) {
    // The allowed pair (event listen/unlisten) is answered inside the page by the bridge
    // object; only a message that bypassed it lands here, and it has nothing to subscribe to.
    Result<Reply> answer =
        plugin_command_allowed(request.name)
            ? fail(fmt::format("Command {} is served by the page bridge", request.name))
            : fail(fmt::format("Command {} not allowed by ACL", request.name));
    reply(std::move(answer));
    return;
  }
  std::string name = request.name;
  if (!dispatch(std::move(request), reply)) {
    reply(fail(fmt::format("Command {} not found", name)));
  }
}

}  // namespace vellumark
