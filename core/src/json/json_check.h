#pragma once
// A check of stored JSON text that builds nothing: whether a client's stored card can stand in a
// reply exactly as it is. It runs at the speed of reading memory, so a broker's whole base (tens
// of megabytes of cards) is checked in a fraction of the time that reading it into values takes.
//
// THREAD SAFETY: a pure function; callable from any thread.

#include <string_view>

namespace vellumark {

// True when `text` is exactly one JSON object, with nothing but JSON white space (space, tab,
// line feed, carriage return) around it, by the same strict grammar as the core's JSON reader:
// well-formed UTF-8 throughout, no raw control characters inside strings, only the standard
// escapes, surrogate escapes in pairs, and numbers that are finite as doubles. Any nesting depth
// is followed without recursion. A byte-order mark or a NUL byte makes the text fail.
bool is_json_object_text(std::string_view text);

}  // namespace vellumark
