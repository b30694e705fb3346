#pragma once
// Values that follow their label on a line of a recognised text ("Должность: инженер").

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

// How far a labelled value reaches on its line.
enum class ValueReach {
  line,          // the rest of the line
  organisation,  // the rest of the line before the organisation's ИНН, КПП, ОГРН or ОГРНИП
};

// The value of the line from byte `from` of `text` (valid UTF-8): after blanks, tabs, "-", ":"
// and "—", the rest of the line (up to LF, without a CR before it; for an organisation up to its
// first tax or registration number's label, without the blanks and separators before it), trimmed
// of white space and ':', cut at a CR inside; nullopt unless it holds a letter and is 3 to 119
// bytes long, and when it begins with a word of a table's heading row ("Основание", "Дата",
// "Сведения о ...", "Наименование ...", "№ п/п", ...): a label in a heading row names a column, and
// what follows it on its line is the next column's name, not a value.
std::optional<std::string> value_of_line(std::string_view text, std::size_t from,
                                         ValueReach reach = ValueReach::line);

// The value after the first of `labels` (lower-case, tried in order, each at its first place,
// found case-insensitively) whose line gives one by value_of_line(); nullopt when none does.
std::optional<std::string> labelled_value(std::string_view text,
                                          const std::vector<std::string_view>& labels,
                                          ValueReach reach = ValueReach::line);

}  // namespace vellumark
