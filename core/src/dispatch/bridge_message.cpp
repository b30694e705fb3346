#include "dispatch/bridge_message.h"

#include <fmt/format.h>

#include "json/json.h"
#include "json/json_messages.h"
#include "json/nesting.h"
#include "json/text_reader.h"

namespace vellumark {

namespace {

// The refusal of a message that is no request: the JSON reader's reason and the byte it stands
// at. Found by reading the text again with the cursor, which words faults as every other reader
// of the core does; this runs only for a message the fast reader has already refused.
std::string refusal(std::string_view text) {
  TextReader in(text);
  const auto refused = [&in] { return "invalid bridge message: " + in.message_at_byte(); };
  in.skip_whitespace();
  const std::size_t start = in.pos();
  if (!in.at_end() && in.peek() != '{') {
    std::string found;
    if (in.describe_value(found)) {
      in.fault_at(invalid_type_described(found, "a request object"), start);
    }
    return refused();
  }
  if (!in.skip_value()) return refused();
  in.skip_whitespace();
  if (!in.at_end()) {
    in.fault("trailing characters");
    return refused();
  }

  // A well-formed object: its members, for a "cmd" that is missing or not a text.
  TextReader members(text);
  members.skip_whitespace();
  members.advance();  // "{"
  members.skip_whitespace();
  bool closed = !members.at_end() && members.peek() == '}';
  if (closed) members.advance();
  std::size_t close_pos = members.pos();
  bool named = false;
  std::string key;
  while (!closed) {
    members.skip_whitespace();
    key.clear();
    if (!members.read_string(&key) || !members.expect_colon()) break;
    members.skip_whitespace();
    if (key == "cmd") {
      const std::size_t value_start = members.pos();
      if (members.peek() != '"') {
        std::string found;
        if (members.describe_value(found)) {
          members.fault_at(invalid_type_described(found, "a string"), value_start);
        }
        return "invalid bridge message: " + members.message_at_byte();
      }
      named = true;
    }
    if (!members.skip_value()) break;
    members.skip_whitespace();
    close_pos = members.pos();
    if (!members.after_member(closed)) break;
  }
  if (!named) {
    members.fault_at("missing field `cmd`", close_pos);
    return "invalid bridge message: " + members.message_at_byte();
  }
  // The cursor accepts what the JSON library refused (a number beyond a double, say): the
  // library's own words then.
  try {
    [[maybe_unused]] const Json parsed = Json::parse(text);
  } catch (const Json::parse_error& error) {
    return fmt::format("invalid bridge message: {} at byte {}", error.what(), error.byte);
  }
  return "invalid bridge message";
}

}  // namespace

Result<CommandRequest> read_bridge_message(std::string_view text) {
  if (!nesting_within(text, kMaxMessageDepth)) {
    return fail(
        fmt::format("invalid bridge message: nested deeper than {} levels", kMaxMessageDepth));
  }
  // The JSON library reads the message: its arguments are a value of free shape that the command
  // reads as it needs, and only the library builds values. The cursor only words a refusal.
  Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!message.is_object()) return fail(refusal(text));
  auto name = message.find("cmd");
  if (name == message.end() || !name->is_string()) return fail(refusal(text));

  CommandRequest request;
  request.name = std::move(name->get_ref<std::string&>());
  auto args = message.find("args");
  request.payload = args == message.end() ? Json::object() : std::move(*args);
  return request;
}

}  // namespace vellumark
