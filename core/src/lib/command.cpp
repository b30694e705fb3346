#include "lib/command.h"

#include <fmt/format.h>

namespace vellumark {

std::string CommandArgs::wrap(std::string_view key, std::string_view reason) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason);
}

Result<const Json*> CommandArgs::value(std::string_view key) const {
  if (!payload_) {
    return fail(wrap(key, fmt::format("command {} expected a value for key {} but the IPC call "
                                      "used a bytes payload",
                                      command_, key)));
  }
  if (payload_->is_object()) {
    auto found = payload_->find(std::string(key));
    if (found != payload_->end()) return &*found;
  }
  return fail(wrap(key, fmt::format("command {} missing required key {}", command_, key)));
}

namespace {
// The JSON reader's wording for what was found instead of a string.
std::string found_kind(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Json::value_t::number_float: return fmt::format("floating point `{}`", value.dump());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}
}  // namespace

Result<std::string> CommandArgs::text(std::string_view key) const {
  auto found = value(key);
  if (!found) return fail(found.error());
  const Json& v = **found;
  if (!v.is_string()) {
    return fail(wrap(key, fmt::format("invalid type: {}, expected a string", found_kind(v))));
  }
  return v.get<std::string>();
}

Result<std::optional<std::string>> CommandArgs::optional_text(std::string_view key) const {
  if (!payload_) return fail(value(key).error());
  if (!payload_->is_object()) return std::optional<std::string>();
  auto found = payload_->find(std::string(key));
  if (found == payload_->end() || found->is_null()) return std::optional<std::string>();
  if (!found->is_string()) {
    return fail(wrap(key, fmt::format("invalid type: {}, expected a string", found_kind(*found))));
  }
  return std::optional<std::string>(found->get<std::string>());
}

}  // namespace vellumark
