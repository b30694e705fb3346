#pragma once
// Whether a recognised text records someone's birth: a birth certificate, or an extract of a
// birth's registration. Such a document is the child's: the place of birth it gives and the
// parents' passports it names are not the card's person's own, whoever of the family the card is.

#include <string_view>

namespace vellumark {

// True when the lower-cased text `lower` holds a birth certificate's or a birth registration's
// own wording: "свидетельство о рождении", "родился(лась)", "запись акта о рождении" or
// "регистрации рождения".
bool records_a_birth(std::string_view lower);

}  // namespace vellumark
