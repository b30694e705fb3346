#pragma once
// How a recognised text speaks of its holder's passport: is it the passport itself, another
// document that names it (an income statement, a certificate, an extract, a flat's technical
// passport with its owner), or neither. The passport's own marks decide, not the word "паспорт"
// alone: a flat's "технический паспорт", a car's "паспорт транспортного средства" or a
// building's "паспорт объекта" are other documents with numbers and dates of their own.

#include <string_view>

namespace vellumark {

enum class PassportMention {
  none,              // nothing in the text is the holder's passport
  holders_passport,  // the text is the passport (a page, a spread, its machine-readable lines)
  names_passport,    // another document that names the holder's passport among its own values
};

struct PassportMarks {
  PassportMention mention = PassportMention::none;
  // Whether the word "паспорт" on its own means the holder's passport. Not in a text that is
  // another kind of passport, where the word names that document ("дата выдачи паспорта" of a
  // car's passport).
  bool bare_word_counts = true;
};

// The marks of the lower-cased text `lower`; `machine_zone_read` when the passport's
// machine-readable zone gave a value. The passport's marks: "паспорт гражданина", "код
// подразделения", the zone ("pnrus" of its first line, or a second line whose check digits
// hold), and the word "паспорт" (any of its forms, "паспортные данные" too) where it counts and
// is not another document's ("технический паспорт", "паспорт транспортного средства", "паспорт
// объекта", ...). The text names the passport instead of being it when it is another kind of
// passport or calls itself "справка", "свидетельство" or "выписка".
PassportMarks read_passport_marks(std::string_view lower, bool machine_zone_read,
                                  bool own_form = false);

// True when the lower-cased line `lower_line` names the holder's passport: it holds "паспорт
// гражданина", "код подразделения", the word "серия", or the word "паспорт" where it counts and
// is no other document's. In a text that only names the passport, its values are read only on
// such lines.
bool line_names_passport(std::string_view lower_line, const PassportMarks& marks);

// True when the lower-cased text `lead`, what stands on a line before a number, labels that number
// as something other than the passport's: a phone, an inventory number, an INN, a KPP, an OGRN, an
// account, a contract, ... with no word of the passport after the label ("ИНН нет, паспорт ...").
bool labels_another_number(std::string_view lead);

}  // namespace vellumark
