#pragma once
// The three steps a path sent by the page passes before any use, in this order:
// strip_verbatim_prefix (trim, drop an extended-length disk prefix), check_path_syntax (no
// forbidden forms) and confine_to_root (resolve every link and require the result to lie under
// an allowed root folder). Commands then work only with the canonical path that the last returns.
//
// The text rules accept both "/" and "\" as separators and know drive prefixes such as "C:", so
// a path written for either system is judged alike; only confine_to_root touches the disk.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vellumark {

// True for the two separators the text rules know, "/" and "\\".
constexpr bool is_path_separator(char c) { return c == '/' || c == '\\'; }

// The text trimmed of Unicode white space; a leading "\\?\" or "//?/" followed by a drive letter,
// ":" and a separator is dropped. Any other text with that prefix fails with
// "путь: неподдерживаемый формат Windows".
Result<std::string> strip_verbatim_prefix(std::string_view text);

// Success when the untrimmed text is not blank, holds no control character, does not begin with
// two backslashes or two slashes, and has no ".." component and no name holding a colon.
// Otherwise the first failure's message. Touches nothing on disk.
Result<void> check_path_syntax(std::string_view text);

// The canonical form of `path` (all links resolved) when it is absolute and lies under the
// canonical form of `root`, compared component by component, with no link among the entries below
// the root. Otherwise the first failure: not absolute, root unresolvable, path unresolvable,
// outside the root, a link below the root. The system's failures carry its text and code.
Result<std::filesystem::path> confine_to_root(const std::filesystem::path& root,
                                              const std::filesystem::path& path);

// True when `path` is absolute and names an existing folder (links followed); "//" and "\\"
// start a network or device name on some systems and are refused like a Windows share.
bool is_existing_local_folder(const std::filesystem::path& path);

}  // namespace vellumark
