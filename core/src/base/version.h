#pragma once
// Comparison of dotted version texts ("0.2.10", "v1.2"), for updates and bank packs.

#include <cstdint>
#include <string_view>
#include <vector>

namespace vellumark {

// True when `candidate` is newer than `reference`: both trimmed, stripped of every leading
// lower-case "v", split at each "." and compared part by part as unsigned 64-bit numbers, a
// missing part counting as 0. Equal versions give false. Never fails.
bool is_newer_version(std::string_view candidate, std::string_view reference);

// The numbers of the parts of a trimmed, "v"-stripped version text; empty parts are kept (as 0).
std::vector<std::uint64_t> version_parts(std::string_view text);

// The number formed by the leading ASCII digits of one part; 0 when there are none or the value
// does not fit in 64 bits. Whatever follows the digits is ignored.
std::uint64_t parse_version_part(std::string_view part);

}  // namespace vellumark
