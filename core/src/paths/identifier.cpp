/*
 * Checks a record identifier byte by byte, length first. Any byte of a multi-byte UTF-8 character
 * is outside the allowed set and fails the character rule.
 */
#include "paths/identifier.h"

namespace vellumark {

Result<void> check_identifier(std::string_view text) {
  if (text.empty() || text.size() > 64) return fail("идентификатор: длина 1..64");
  for (char c : text) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!allowed) return fail("идентификатор: только буквы/цифры/_/-");
  }
  return {};
}

}  // namespace vellumark
