#pragma once
// Values that follow their label on a line of a recognised text ("Должность: инженер").

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

// The longest labelled value in bytes: an official name or position, or a place of birth, of 300
// Cyrillic letters. A longer run is no value of a form's line, and never cut to fit.
inline constexpr std::size_t kLongestLabelledValue = 600;

// How far a labelled value reaches on its line. Every value ends at a '|', the next column of a
// table read with its rules.
enum class ValueReach {
  line,          // the rest of the line
  organisation,  // the rest of the line before the organisation's ИНН, КПП, ОГРН or ОГРНИП
  // Inside an employment record, where every record ends with its grounds: the rest of the line
  // before them, a grounds word followed by its date, number or ':' ("Приказ от ...", "приказ №
  // 3", "Основание:"); a grounds word alone is a name's ("ООО Основание Плюс"). Outside a record
  // a value that runs into such grounds is none: it is never cut there.
  record_job,
  record_organisation,  // as record_job's, and as organisation's
};

// The value of the line from byte `from` of `text` (valid UTF-8): after blanks, tabs, "-", ":",
// "—", "|" and the bracketed hints a form prints beside its label ("Должность (полностью):
// инженер"), the rest of the line as far as `reach` says (up to LF, without a CR before it and
// without the blanks and separators before where it ends), trimmed of white space and ':', cut at
// a CR inside and before another field's label followed by ':' ("ООО «Ромашка» Должность:
// инженер"); nullopt unless it holds a letter outside brackets (a hint alone is no value) and is
// 3 to kLongestLabelledValue bytes long (an official name of 300 letters; a longer one is never cut
// to fit). A line to fill in is none: a blank ("______") followed by more to write or sign
// ("руководителя ______ / Петров П.П. /"); a blank at the end is only dropped. A value holding a
// signature row's words as the row prints them ("Главный бухгалтер Подпись ФИО", "М.П.") is none. A
// value that begins like a table's heading row is none (a column's name as a whole word:
// "Основание", "Дата", "Сведения о ...", "Наименование ...", "№ п/п", a job's other label, a
// signature row's "Подпись", "ФИО",
// ...): a label in a heading row names a column, and what follows it on its line is the next
// column's name, not a value. A title joined by a hyphen ("Дата-аналитик") is a value.
std::optional<std::string> value_of_line(std::string_view text, std::size_t from,
                                         ValueReach reach = ValueReach::line);

// True when `label` (lower-case) stands in `text` more often than any form prints it: 100
// times. Each place costs the reading of its line, so a text of one label repeated on one long
// line would cost its length many times over; such a text gives no value for the label.
bool label_stands_too_often(std::string_view text, std::string_view label);

// What one place of a label gives: its value, or nullopt for a place that names a value which
// cannot be taken: longer than any form's value, or named in prose after a preposition ("Принят
// на должность заместителя директора", the position in another case).
using PlaceValue = std::optional<std::string>;

// What the places of the first of `labels` (lower-case, tried in order, found case-insensitively)
// that give any give, in the text's order; places that give no value by value_of_line() are left
// out. A place whose label is another's gives none: an earlier job's ("Предыдущее место работы")
// or a label continued by a word or two up to its own ':' ("Должность руководителя:", "Место
// работы супруга:"). A label continued by words from a preposition on, or by words naming the
// borrower, up to its own ':' ("Место работы в настоящее время:", "Место работы заемщика:") is
// the label itself and its value is read after that ':'. None for a label that stands more than
// 100 times in the text (no form does), and none when no label gives a value.
std::vector<PlaceValue> labelled_values(std::string_view text,
                                        std::span<const std::string_view> labels,
                                        ValueReach reach = ValueReach::line);

// The first of labelled_values(): the first of the borrower's places gives the value, and none
// when it cannot be taken. nullopt when none.
std::optional<std::string> labelled_value(std::string_view text,
                                          std::span<const std::string_view> labels,
                                          ValueReach reach = ValueReach::line);

// `value` before its first comma outside quotes and brackets ("ООО «Вектор», главный
// бухгалтер").
std::string_view before_first_comma(std::string_view value);

// True when two values differ at most in letter case and white space.
bool same_value(std::string_view a, std::string_view b);

// The first of `values` when every one is the same (same_value()); nullopt when they differ, when
// one cannot be taken, or when there are none.
std::optional<std::string> agreed_value(const std::vector<PlaceValue>& values);

}  // namespace vellumark
