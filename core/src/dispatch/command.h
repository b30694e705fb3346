#pragma once
// The shape of one command: its request as the shell hands it over, its arguments (read by
// CommandArgs) and the body that turns decoded arguments into a reply or a failure text.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/command_args.h"
#include "json/json_fwd.h"

namespace vellumark {

struct AppContext;

// Whether a command runs on the serial command worker, one at a time in arrival order, or as a
// task on the pool (pickers, downloads: they wait on the user or the network).
enum class CommandMode { call, task };

// The answer of a command as the page receives it: the bridge's envelope {"ok":value} around the
// value's compact JSON text. It is written whole on the thread that ran the command, so the main
// thread hands it on without copying or parsing: a broker's whole client list is tens of
// megabytes.
class Reply {
 public:
  // The reply with the compact text of `value`; invalid UTF-8 inside strings is replaced.
  // Implicit, so a body returns a JSON value as before.
  Reply(const Json& value);  // NOLINT(google-explicit-constructor)

  // A reply whose value the body writes itself, straight into the text the page receives, for
  // replies too large to build as a value first: `write` appends exactly one valid JSON value to
  // the text it is given (which holds the envelope's start) or fails. Its failure is the result.
  static Result<Reply> write(const std::function<Result<void>(std::string& text)>& write);

  // The value's JSON text.
  std::string_view text() const;
  // The whole text the page receives.
  const std::string& envelope() const { return envelope_; }
  // Gives up the whole text, for the one who hands it to the page.
  std::string take_envelope() && { return std::move(envelope_); }
  // The value parsed back (tests and diagnostics; throws on a malformed text).
  Json value() const;

 private:
  Reply() = default;
  std::string envelope_;
};

// The text the page receives for a failure: {"err":text}, the failure's text as a JSON string
// (its trail is for the log, never for the page).
std::string failure_envelope(const Failure& failure);

// A command body: decoded arguments in, reply or failure text out. Runs off the main thread.
using CommandBody = std::function<Result<Reply>(AppContext& app, const CommandArgs& args)>;

// How a command that waits on the user ends. Such a command shows its dialog and returns at
// once, holding no thread while the dialog is open; the dialog's answer hands the command's last
// step to finish(), which runs it where command bodies run and answers the request with its
// outcome.
//
// THREAD SAFETY: copies may be used and dropped on any thread. Only the first finish() of all
// copies counts; when the last copy goes without one, the request is answered with a failure,
// so the page's promise always settles. Every copy must be gone before the dispatcher that made
// it.
class Completion {
 public:
  using Step = std::function<Result<Reply>()>;
  // `finish` runs a step and answers the request with its outcome; it is called exactly once.
  explicit Completion(std::function<void(Step)> finish);

  // Hands over the command's last step.
  void finish(Step step) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The body of a command that waits on the user: it reads its arguments (valid only until it
// returns), starts its wait and ends through `done`.
using WaitingBody = std::function<void(AppContext& app, const CommandArgs& args, Completion done)>;

// One entry of the command table: a command with a body that answers when it returns, or one
// that waits on the user. Exactly one of `body` and `waits` is set.
struct CommandEntry {
  CommandEntry(std::string_view name, CommandMode mode, CommandBody body)
      : name(name), mode(mode), body(std::move(body)) {}
  CommandEntry(std::string_view name, CommandMode mode, WaitingBody waits)
      : name(name), mode(mode), waits(std::move(waits)) {}

  std::string_view name;  // the command's name, matched in full and case-sensitively
  CommandMode mode;       // where it runs (a waiting command starts as a task)
  CommandBody body;       // what it does, for a command that answers when its body returns
  WaitingBody waits;      // what it does, for a command that waits on the user
};

}  // namespace vellumark
