#pragma once
// Strict Base64 (RFC 4648, standard alphabet): the signature texts of signed downloads.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vellumark {

// The bytes of `text` in the strict form: "+" and "/", "=" padding to a multiple of four
// characters, no white space, and the unused bits of the last character zero. Anything else
// fails with a short description of the first fault.
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace vellumark
