#pragma once
// Values that follow their label on a line of a recognised text ("Должность: инженер").

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

// The value of the line from byte `from` of `text` (valid UTF-8): after blanks, tabs, "-", ":"
// and "—", the rest of the line (up to LF, without a CR before it), trimmed of white space and
// ':', cut at a CR inside; nullopt unless it holds a letter and is 3 to 119 bytes long.
std::optional<std::string> value_of_line(std::string_view text, std::size_t from);

// The value after the first of `labels` (lower-case, tried in order, each at its first place,
// found case-insensitively) whose line gives one by value_of_line(); nullopt when none does.
std::optional<std::string> labelled_value(std::string_view text,
                                          const std::vector<std::string_view>& labels);

}  // namespace vellumark
