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

// The value of the line from byte `from` of `text` (valid UTF-8): after blanks, tabs, "-", ":",
// "—" and the bracketed hints a form prints beside its label ("Должность (полностью): инженер"),
// the rest of the line (up to LF, without a CR before it; for an organisation up to its first tax
// or registration number's label, without the blanks and separators before it), trimmed of white
// space and ':', cut at a CR inside; nullopt unless it holds a letter outside brackets (a hint
// alone is no value) and is 3 to 119 bytes long, and when it begins like a table's heading row
// (a column's name as a whole word: "Основание", "Дата", "Сведения о ...", "Наименование ...",
// "№ п/п", ...): a label in a heading row names a column, and what follows it on its line is the
// next column's name, not a value. A title joined by a hyphen ("Дата-аналитик") is a value.
std::optional<std::string> value_of_line(std::string_view text, std::size_t from,
                                         ValueReach reach = ValueReach::line);

// The value of the first of `labels` (lower-case, tried in order, found case-insensitively) whose
// lines give one by value_of_line(). Every place of the label counts, except one that is an
// earlier job's ("Предыдущее место работы") or continued into a longer label up to its own ':'
// ("Должность руководителя:"); several different values give the current one
// (ocr/current_value.h), or nullopt. nullopt when no label gives a value, and for a label that
// stands more than 100 times in the text (no form does).
std::optional<std::string> labelled_value(std::string_view text,
                                          const std::vector<std::string_view>& labels,
                                          ValueReach reach = ValueReach::line);

}  // namespace vellumark
