#include "dispatch/dispatcher.h"

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>

#include "app/log_folders.h"
#include "base/free_memory.h"
#include "base/log_line.h"
#include "dispatch/command_request.h"
#include "dispatch/plugin_access.h"
#include "json/json_messages.h"

namespace vellumark {
namespace {

// Runs one step of a command; a step throws only on a programming error, and the page still gets
// its one answer.
Result<Reply> run_guarded(std::string_view command, const std::function<Result<Reply>()>& step) {
  try {
    return step();
  } catch (const std::filesystem::filesystem_error& e) {
    // Its words hold the paths it was given; the log names them as it names every path.
    std::string trail = fmt::format("internal error in {}: {}", command, e.code().message());
    for (const std::filesystem::path* path : {&e.path1(), &e.path2()}) {
      if (!path->empty()) trail += " " + private_name(*path);
    }
    return fail(Failure(fmt::format("internal error in {}: {}", command, e.what()), trail));
  } catch (const std::exception& e) {
    return fail(fmt::format("internal error in {}: {}", command, e.what()));
  }
}

// Answers a request of `command`, refused before any command ran, and logs it. Such a refusal
// names no file, so no folder of the log is looked up on the main thread.
void refuse(std::string_view command, const ReplyFn& reply, Failure failure) {
  log_refusal(command, failure);
  reply(fail(std::move(failure)));
}

}  // namespace

void log_refusal(std::string_view command, const Failure& failure, const LogFolders& folders) {
  write_log_line(
      fmt::format("vellumark: {} refused: ", command),
      without_values(without_private_names(
          fmt::format("{} — the page reads: {}", failure.trail, failure.text), folders)));
}

Dispatcher::Dispatcher(AppContext& app, std::vector<CommandEntry> table,
                       MainThreadPoster post_to_main, unsigned task_threads, LastJob last_job)
    : app_(app),
      table_(std::move(table)),
      post_to_main_(std::move(post_to_main)),
      last_job_(std::move(last_job)),
      tasks_(task_threads) {}

Dispatcher::~Dispatcher() {
  // Queued behind every call received so far; the worker drains its queue before it stops.
  if (last_job_) {
    calls_.post([this] {
      try {
        last_job_(app_);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "vellumark: the last job failed: %s\n", e.what());
      }
    });
  }
}

bool Dispatcher::dispatch(CommandRequest request, ReplyFn reply) {
  for (const CommandEntry& entry : table_) {
    if (entry.name != request.name) continue;
    WorkQueue& queue = entry.mode == CommandMode::call ? calls_ : tasks_;
    queue.post([this, &entry, request = std::move(request), reply = std::move(reply)]() mutable {
      run(entry, std::move(request), std::move(reply));
    });
    return true;
  }
  return false;
}

void Dispatcher::answer(const std::string& command, ReplyFn reply, Result<Reply> outcome) {
  if (!outcome) log_refusal(command, outcome.error(), log_folders(app_));
  post_to_main_([reply = std::move(reply), outcome = std::move(outcome)]() mutable {
    const bool large = outcome && outcome->envelope().size() >= kLargeReplyBytes;
    reply(std::move(outcome));
    // Building and handing on a large reply (the whole client list) frees as much memory again
    // in the allocator's arenas, the worker's above all; it goes back to the system now instead
    // of staying with an idle program.
    if (large) release_free_memory();
  });
}

void Dispatcher::run(const CommandEntry& entry, CommandRequest request, ReplyFn reply) {
  const std::string& name = request.name;
  if (entry.body) {
    answer(name, std::move(reply), run_guarded(name, [&] {
             CommandArgs args(name, request.payload);
             return entry.body(app_, args);
           }));
    return;
  }
  // A command that waits on the user: its body starts the wait and returns; the last step runs
  // on the pool once the wait is over, so no thread is held meanwhile.
  Completion done([this, name, reply = std::move(reply)](Completion::Step step) {
    tasks_.post([this, name, reply, step = std::move(step)] {
      answer(name, reply, run_guarded(name, step));
    });
  });
  Result<Reply> started = run_guarded(name, [&]() -> Result<Reply> {
    CommandArgs args(name, request.payload);
    entry.waits(app_, args, done);
    return Json(nullptr);
  });
  if (!started) done.finish([started] { return started; });
}

void Dispatcher::handle_request(CommandRequest request, ReplyFn reply) {
  if (is_plugin_command(request.name)) {
    // The allowed pair (event listen/unlisten) is answered inside the page by the bridge
    // object; only a message that bypassed it lands here, and it has nothing to subscribe to.
    refuse(request.name, reply,
           plugin_command_allowed(request.name)
               ? fmt::format("Command {} is served by the page bridge", request.name)
               : fmt::format("Command {} not allowed by ACL", request.name));
    return;
  }
  std::string name = request.name;
  if (!dispatch(std::move(request), reply)) {
    refuse(name, reply, fmt::format("Command {} not found", name));
  }
}

}  // namespace vellumark
