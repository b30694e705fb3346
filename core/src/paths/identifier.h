#pragma once
// The rule for record identifiers that end up in file-system paths (client and document ids).

#include <string_view>

#include "base/result.h"

namespace vellumark {

// Success when `text` (taken as is, not trimmed) is 1 to 64 bytes of ASCII letters, digits, "_"
// and "-". Otherwise the first failing rule's message: the length, then the characters.
Result<void> check_identifier(std::string_view text);

}  // namespace vellumark
