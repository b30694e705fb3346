#pragma once
// One JSON value type for the whole core: keys keep their insertion order, so records are written
// in their fixed field order and free values (client profiles) keep the order they came in; keys
// are found through an index, so wide objects are read in linear time.

#include <nlohmann/json.hpp>
#include <string>

#include "json/indexed_ordered_map.h"

namespace vellumark {

using Json = nlohmann::basic_json<IndexedOrderedMap>;

// Compact JSON text of a value. Invalid UTF-8 inside strings is replaced, never thrown on.
inline std::string dump_compact(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vellumark
