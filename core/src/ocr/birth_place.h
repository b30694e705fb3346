#pragma once
// The place of birth in a recognised text.

#include <optional>
#include <string>
#include <string_view>

namespace vellumark {

// The place of birth in `text` (valid UTF-8): the labelled value (ocr/labelled_values.h) after
// "место рождения", else after "рождения в", that holds no date. A date is never a place: where
// "Дата и место рождения" is followed on its line by the date alone ("22 июля 1986 года"), the
// place is the next line that is not blank, when that holds no date and starts with no label of
// its own ("Пол", "Дата", ...); otherwise the next label is tried, and at the end nothing. Every
// place of a label must give the same place (a marriage certificate names two); a label that
// stands more than 100 times gives none.
std::optional<std::string> find_birth_place(std::string_view text);

}  // namespace vellumark
