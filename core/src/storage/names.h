#pragma once
// Text rules for the names of files the storage writes or reads.

#include <string_view>

#include "lib/result.h"

namespace vellumark {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text);

// The rule for a file name the user chose: 1 to 200 bytes ("имя: пустое или длиннее 200"), no
// control or forbidden character ("имя: запрещённые символы"), no full stop or space at the end
// ("имя: точка/пробел в конце"), no reserved device name before the first full stop ("имя:
// зарезервировано Windows"); the first failure in this order.
Result<void> check_file_name(std::string_view name);

}  // namespace vellumark
