#pragma once
// The few top-level texts of a bank pack that the core reads itself: whose pack it is, its
// version and its edition. The page reads and validates everything else.

#include <optional>
#include <string>
#include <string_view>

namespace vellumark {

// A pack's own top-level texts; a value that is absent or not a text is none.
struct PackHeader {
  std::optional<std::string> bank_id;  // the bank the pack says it is for
  std::optional<std::string> version;  // the pack's version
  std::optional<std::string> edition;  // the edition of the bank's form
};

// The header of a pack's payload text; a payload that is no JSON object has none of them.
// Never fails.
PackHeader read_pack_header(std::string_view payload);

}  // namespace vellumark
