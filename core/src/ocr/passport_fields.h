#pragma once
// The passport values of a recognised text: series and number, department code and date of
// issue. They are taken only from a text that reads as a passport, since an income statement or
// a certificate carries ten-digit runs (an employer's INN) and dates of issue of its own, and a
// wrong passport on a card goes on into every bank form.

#include <optional>
#include <string>
#include <string_view>

namespace vellumark {

// What a text gives for the passport block; every value absent for a text that does not read
// as a passport.
struct PassportValues {
  std::optional<std::string> series;      // "DDDD DDDDDD"
  std::optional<std::string> code;        // "DDD-DDD", as written
  std::optional<std::string> issue_date;  // the date as written
};

// True when the lower-cased text `lower` reads as a passport: it holds "паспорт", "код
// подразделения", both "серия" and "номер", the word "выдан" (a statement or a certificate is
// "выдана", "выдано") or the "pnrus" of a passport's machine-readable line.
bool reads_as_passport(std::string_view lower);

// The passport values of `text` (valid UTF-8) and its lower-cased copy `lower`:
// - series: the first place where the series (four digits, or two pairs of digits with one
//   white-space character between) and the six-digit number stand together, apart by one
//   white-space character or by "№" with up to two white-space characters on either side, with no
//   digit just before or just after; else the first run of exactly ten digits. A place or a run
//   labelled ИНН on its line is never the passport's.
// - code: the first "DDD-DDD" with neither a digit nor "-" on either side.
// - issue date: after "дата выдачи" (not one followed by another document's name, "дата выдачи
//   справки"), else after the word "выдан", else after "issued": the first digit later in the text
//   starting DD.DD.DDDD, DD.DD.DD or DDDD-DD-DD.
PassportValues find_passport_values(std::string_view text, std::string_view lower);

}  // namespace vellumark
