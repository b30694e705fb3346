#pragma once
// Where a recognised text records someone's birth: a birth certificate, or an extract of a
// birth's registration. That part is the child's: the place of birth it gives and the passports it
// names (the parents') are not the card's person's own, whoever of the family the card is. What
// stands before it (the holder's passport scanned with the child's certificate) keeps its values.

#include <cstddef>
#include <optional>
#include <string_view>

namespace vellumark {

// The start of the line where the record of a birth begins in `text` (valid UTF-8): the first line
// holding a birth certificate's or a birth registration's own wording, in any letter case:
// "свидетельство о рождении", "родился(лась)", "запись акта о рождении" or "регистрации
// рождения". nullopt when the text records no birth. The record runs to the end of the text.
std::optional<std::size_t> birth_record_start(std::string_view text);

}  // namespace vellumark
