#pragma once
// Hexadecimal text of bytes and back: token texts, digests and the built-in public key.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vellumark {

// The value of one hexadecimal digit of either case (0 to 15), or -1 for any other character.
int hex_digit_value(char c);

// Two lower-case hexadecimal digits per byte, high digit first, bytes in order.
std::string to_hex(std::span<const std::uint8_t> bytes);

// The bytes written in `text` after trimming white space at both ends: pairs of hexadecimal
// digits (either case). Fails with "нечётная длина hex-строки" for an odd length and with
// "hex: invalid digit found in string" at the first pair that is not two hexadecimal digits (a
// pair that cuts a multi-byte character in two is not). A blank text gives no bytes.
Result<std::vector<std::uint8_t>> hex_decode(std::string_view text);

}  // namespace vellumark
