/*
 * Reads typed top-level arguments from a request's optional JSON payload. value is the one lookup
 * that text, flag and text_list build on, and optional_text repeats its checks so that an absent
 * or null key is not an error. Every failure goes through wrap, so it names both the key and the
 * command.
 */
#include "json/command_args.h"

#include <fmt/format.h>

#include "json/json.h"
#include "json/json_messages.h"

namespace vellumark {

// The reason gets the rejection prefix, and the trail records which argument failed.
Failure CommandArgs::wrap(std::string_view key, Failure reason) const {
  return std::move(reason)
      .prefixed(fmt::format("invalid args `{}` for command `{}`: ", key, command_))
      .within(fmt::format("argument `{}`", key));
}

Result<const Json*> CommandArgs::value(std::string_view key) const {
  // An absent payload means the call carried bytes rather than JSON, so no key can be read.
  if (!payload_) {
    return fail(wrap(key, fmt::format("command {} expected a value for key {} but the IPC call "
                                      "used a bytes payload",
                                      command_, key)));
  }
  // A payload that is not an object gives the same missing-key rejection as an absent key.
  if (payload_->is_object()) {
    auto found = payload_->find(std::string(key));
    if (found != payload_->end()) return &*found;
  }
  return fail(wrap(key, fmt::format("command {} missing required key {}", command_, key)));
}

Result<std::string> CommandArgs::text(std::string_view key) const {
  auto found = value(key);
  if (!found) return fail(found.error());
  const Json& v = **found;
  if (!v.is_string()) {
    return fail(wrap(key, invalid_type_message(v, "a string")));
  }
  return v.get<std::string>();
}

Result<std::optional<std::string>> CommandArgs::optional_text(std::string_view key) const {
  // Without a payload this fails with value's bytes-payload rejection. A non-object payload gives
  // nullopt, unlike the required readers.
  if (!payload_) return fail(value(key).error());
  if (!payload_->is_object()) return std::optional<std::string>();
  auto found = payload_->find(std::string(key));
  if (found == payload_->end() || found->is_null()) return std::optional<std::string>();
  if (!found->is_string()) {
    return fail(wrap(key, invalid_type_message(*found, "a string")));
  }
  return std::optional<std::string>(found->get<std::string>());
}

Result<bool> CommandArgs::flag(std::string_view key) const {
  auto found = value(key);
  if (!found) return fail(found.error());
  const Json& v = **found;
  if (!v.is_boolean()) return fail(wrap(key, invalid_type_message(v, "a boolean")));
  return v.get<bool>();
}

Result<std::vector<std::string>> CommandArgs::text_list(std::string_view key) const {
  auto found = value(key);
  if (!found) return fail(found.error());
  const Json& v = **found;
  if (!v.is_array()) return fail(wrap(key, invalid_type_message(v, "a sequence")));
  std::vector<std::string> texts;
  texts.reserve(v.size());
  for (const Json& item : v) {
    // The first item that is not a string rejects the whole list.
    if (!item.is_string()) return fail(wrap(key, invalid_type_message(item, "a string")));
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

}  // namespace vellumark
