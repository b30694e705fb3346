#pragma once
// The shape of one command: its request as the shell hands it over, its arguments (read by
// CommandArgs) and the body that turns decoded arguments into a reply or a failure text.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/command_args.h"
#include "json/json.h"

namespace vellumark {

struct AppContext;

// One request of the page. `payload` is empty when the channel carried raw bytes instead of
// JSON; the bridge of this program always sends a JSON object.
struct CommandRequest {
  std::string name;             // command name as received, compared byte for byte
  std::optional<Json> payload;  // the argument object; nullopt for a bytes payload
};

// Whether a command runs on the serial command worker, one at a time in arrival order, or as a
// task on the pool (pickers, downloads: they wait on the user or the network).
enum class CommandMode { call, task };

// The answer of a command as compact JSON text. It is written on the thread that ran the command,
// so the main thread only hands the text on: a broker's whole client list is tens of megabytes.
class Reply {
 public:
  // The compact text of `value`; invalid UTF-8 inside strings is replaced. Implicit, so a body
  // returns a JSON value as before.
  Reply(const Json& value) : text_(dump_compact(value)) {}  // NOLINT(google-explicit-constructor)

  // A reply whose text the body wrote itself; `text` must be exactly one valid JSON value.
  static Reply from_text(std::string text) {
    Reply reply;
    reply.text_ = std::move(text);
    return reply;
  }

  // The JSON text as the page receives it.
  const std::string& text() const { return text_; }
  // The text parsed back into a value (tests and diagnostics; throws on a malformed text).
  Json value() const { return Json::parse(text_); }

 private:
  Reply() = default;
  std::string text_;
};

// A command body: decoded arguments in, reply or failure text out. Runs off the main thread.
using CommandBody = std::function<Result<Reply>(AppContext& app, const CommandArgs& args)>;

struct CommandSpec {
  std::string_view name;  // the command's name, matched in full and case-sensitively
  CommandMode mode;       // where it runs
  CommandBody body;       // what it does
};

}  // namespace vellumark
