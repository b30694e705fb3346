#pragma once
// A request of the page as the dispatcher receives it.

#include <optional>
#include <string>

#include "json/json.h"

namespace vellumark {

// One request of the page. `payload` is empty when the channel carried raw bytes instead of
// JSON; the bridge of this program always sends a JSON object.
struct CommandRequest {
  std::string name;             // command name as received, compared byte for byte
  std::optional<Json> payload;  // the argument object; nullopt for a bytes payload
};

}  // namespace vellumark
