#pragma once
// One JSON value type for the whole core: keys keep their insertion order, so records are written
// in their fixed field order and free values (client profiles) keep the order they came in; keys
// are found through an index, so wide objects are read in linear time.

#include <nlohmann/json.hpp>
#include <string>

#include "json/indexed_ordered_map.h"
#include "json/json_fwd.h"

namespace vellumark {

using Json = nlohmann::basic_json<IndexedOrderedMap>;

// Appends the compact JSON text of a value to `out`, written there directly. Invalid UTF-8 inside
// strings is replaced, never thrown on.
inline void append_compact(std::string& out, const Json& value) {
  // The library's own writer, as dump() uses it, with `out` as its destination.
  nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char>(out), ' ',
                                            Json::error_handler_t::replace);
  writer.dump(value, /*pretty_print=*/false, /*ensure_ascii=*/false, /*indent_step=*/0);
}

// Compact JSON text of a value. Invalid UTF-8 inside strings is replaced, never thrown on.
inline std::string dump_compact(const Json& value) {
  std::string text;
  append_compact(text, value);
  return text;
}

}  // namespace vellumark
