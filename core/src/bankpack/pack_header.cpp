/*
 * Parses a pack payload and takes its bank_id, version and edition texts. A parse failure or a
 * non-object gives an all-empty header.
 */
#include "bankpack/pack_header.h"

#include "json/records_json.h"

namespace vellumark {

namespace {

std::optional<std::string> text_member(const Json& object, const char* key) {
  auto found = object.find(key);
  // A member of another type is none, for example "version": 3.
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

PackHeader read_pack_header(std::string_view payload) {
  Result<Json> value = parse_json_text(payload);
  if (!value || !value->is_object()) return {};
  return {text_member(*value, "bank_id"), text_member(*value, "version"),
          text_member(*value, "edition")};
}

}  // namespace vellumark
