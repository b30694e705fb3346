#include "dispatch/bridge_message.h"

#include <fmt/format.h>

#include "json/json.h"
#include "json/nesting.h"

namespace vellumark {

Result<CommandRequest> read_bridge_message(std::string_view text) {
  if (!nesting_within(text, kMaxMessageDepth)) {
    return fail(
        fmt::format("invalid bridge message: nested deeper than {} levels", kMaxMessageDepth));
  }
  Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!message.is_object()) return fail("invalid bridge message");
  auto name = message.find("cmd");
  if (name == message.end() || !name->is_string()) return fail("invalid bridge message");

  CommandRequest request;
  request.name = std::move(name->get_ref<std::string&>());
  auto args = message.find("args");
  request.payload = args == message.end() ? Json::object() : std::move(*args);
  return request;
}

}  // namespace vellumark
