#pragma once
// The shape of one command: its request as the shell hands it over, the reader of its arguments
// and the body that turns decoded arguments into a reply value or a failure text.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"
#include "lib/result.h"

namespace vellumark {

struct AppContext;

// One request of the page. `payload` is empty when the channel carried raw bytes instead of
// JSON; the bridge of this program always sends a JSON object.
struct CommandRequest {
  std::string name;             // command name as received, compared byte for byte
  std::optional<Json> payload;  // the argument object; nullopt for a bytes payload
};

// Reads the top-level arguments of one request. Every failure is already wrapped into the
// argument rejection "invalid args `{key}` for command `{command}`: {reason}".
class CommandArgs {
 public:
  CommandArgs(std::string_view command, const std::optional<Json>& payload)
      : command_(command), payload_(payload) {}

  const std::string& command() const { return command_; }

  // A required text argument.
  Result<std::string> text(std::string_view key) const;
  // An optional text argument: absent and null both give nullopt.
  Result<std::optional<std::string>> optional_text(std::string_view key) const;
  // The raw value under `key` for a record reader; absent gives the missing-key rejection. The
  // reader's own failure text is wrapped with `wrap`.
  Result<const Json*> value(std::string_view key) const;
  // Wraps a reader's message into the argument rejection for `key`.
  std::string wrap(std::string_view key, std::string_view reason) const;

 private:
  std::string command_;
  const std::optional<Json>& payload_;
};

// Whether a command runs on the serial command worker, one at a time in arrival order, or as a
// task on the pool (pickers, downloads: they wait on the user or the network).
enum class CommandMode { call, task };

// A command body: decoded arguments in, reply value or failure text out. Runs off the main thread.
using CommandBody = std::function<Result<Json>(AppContext& app, const CommandArgs& args)>;

struct CommandSpec {
  std::string_view name;  // the command's name, matched in full and case-sensitively
  CommandMode mode;       // where it runs
  CommandBody body;       // what it does
};

}  // namespace vellumark
