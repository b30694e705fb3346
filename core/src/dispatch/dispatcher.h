#pragma once
// The one entry through which the page reaches the core. The shell hands every request of the
// page to handle_request(); it answers exactly once through the reply function.
//
// Threads: handle_request() is called on the main thread. Call commands run on one serial worker,
// one at a time in arrival order; task commands run on the pool; a command that waits on the user
// holds no thread while it waits and finishes on the pool; every reply is handed back to the main
// thread through the poster the shell supplies.
//
// Every refused request leaves exactly one line in the program's log (log_refusal): the command,
// the failure's trail and the text the page was given, without any value the page sent and
// without a client's name (base/log_names.h).

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/log_names.h"
#include "base/work_queue.h"
#include "dispatch/command.h"

namespace vellumark {

struct CommandRequest;

// Answers a request once: the reply text, or the rejection text.
using ReplyFn = std::function<void(Result<Reply>)>;
// Runs a function on the main thread (the shell queues it on the GTK loop; a test's queue).
using MainThreadPoster = std::function<void(std::function<void()>)>;

// From this size on, a reply's memory is given back to the system once the reply is handed on.
inline constexpr std::size_t kLargeReplyBytes = 4 << 20;

// Writes the log's line for the refusal of `command` with `failure`: "vellumark: {command}
// refused: {trail} — the page reads: {text}", its private names shown as `folders` allow (none
// known: every one hidden) and every value the page sent blanked (without_values). Its head, up
// to "refused: ", stays whole whatever the names hide.
void log_refusal(std::string_view command, const Failure& failure, const LogFolders& folders = {});

class Dispatcher {
 public:
  // Work for the end of a session, run on the command worker after the last call command.
  using LastJob = std::function<void(AppContext& app)>;

  // `table` is the fixed command table; `app` outlives the dispatcher. `last_job`, when given,
  // runs once as the dispatcher goes, after every call command received before.
  Dispatcher(AppContext& app, std::vector<CommandEntry> table, MainThreadPoster post_to_main,
             unsigned task_threads = 4, LastJob last_job = {});
  // Finishes the requests already received (their answers are posted as usual), then runs the
  // last job.
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Selects the command by its full, case-sensitive name and starts it. Returns false, without
  // answering, when no command has that name.
  bool dispatch(CommandRequest request, ReplyFn reply);

  // What the shell does with every request: "plugin:" names go through the access check,
  // unknown names are rejected with "Command {} not found", the rest are dispatched.
  void handle_request(CommandRequest request, ReplyFn reply);

 private:
  void run(const CommandEntry& entry, CommandRequest request, ReplyFn reply);
  // Hands `outcome` of `command` to `reply` on the main thread; a refusal is logged.
  void answer(const std::string& command, ReplyFn reply, Result<Reply> outcome);

  AppContext& app_;
  std::vector<CommandEntry> table_;
  MainThreadPoster post_to_main_;
  LastJob last_job_;
  // Declared last: destroyed first, so queued jobs finish while the members above still live.
  WorkQueue tasks_;
  WorkQueue calls_{1};
};

}  // namespace vellumark
