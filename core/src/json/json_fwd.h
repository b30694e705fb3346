#pragma once
// The core's JSON value type, declared without the JSON library itself: for headers that only
// pass values by reference or name them in declarations. Code that builds, reads or writes
// values includes json/json.h.

#include <nlohmann/json_fwd.hpp>

namespace vellumark {

template <class Key, class T, class IgnoredLess, class Allocator>
class IndexedOrderedMap;

using Json = nlohmann::basic_json<IndexedOrderedMap>;

}  // namespace vellumark
