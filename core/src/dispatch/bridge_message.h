#pragma once
// The request of the page as its bridge sends it: JSON text written by the page itself
// ({"cmd": name, "args": value}), read here with the ordered reader, so arguments reach the
// commands in the order the page wrote their members.
//
// THREAD SAFETY: a pure function; callable from any thread.

#include <cstddef>
#include <string_view>

#include "base/result.h"
#include "dispatch/command_request.h"

namespace vellumark {

// How deep arrays and objects may nest in one request. A card nests a few levels; the limit only
// keeps the steps that copy, compare and write values recursively on safe ground.
inline constexpr std::size_t kMaxMessageDepth = 512;

// Reads one request. A message without "args" has an empty argument object. Text nested deeper
// than kMaxMessageDepth is refused before any value is built ("invalid bridge message: nested
// deeper than 512 levels"); text that is not an object with a string "cmd" is refused with the
// JSON reader's reason and the byte it found it at, counted from 1 ("invalid bridge message:
// expected value at byte 1", "... missing field `cmd` at byte 13"). The arguments are moved out
// of the parsed message, never copied.
Result<CommandRequest> read_bridge_message(std::string_view text);

}  // namespace vellumark
