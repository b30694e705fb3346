#pragma once
// The reader of a command's top-level arguments, with the exact rejection texts the page relies on.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "json/json_fwd.h"

namespace vellumark {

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
  // A required boolean argument.
  Result<bool> flag(std::string_view key) const;
  // A required list of texts.
  Result<std::vector<std::string>> text_list(std::string_view key) const;
  // The raw value under `key` for a record reader; absent gives the missing-key rejection. The
  // reader's own failure text is wrapped with `wrap`.
  Result<const Json*> value(std::string_view key) const;
  // Wraps a reader's failure into the argument rejection for `key`; the trail names the argument.
  Failure wrap(std::string_view key, Failure reason) const;

 private:
  std::string command_;
  const std::optional<Json>& payload_;
};

}  // namespace vellumark
