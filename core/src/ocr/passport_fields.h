#pragma once
// The passport values of a recognised text: series and number, department code and date of
// issue. They are taken only from the holder's passport or from the lines of a document that name
// it, since an income statement, a certificate or a flat's technical passport carries ten-digit
// runs (an employer's INN, an inventory number) and dates of issue of its own, and a wrong
// passport on a card goes on into every bank form.

#include <optional>
#include <string>
#include <string_view>

namespace vellumark {

// What a text gives for the passport block, series and code in the forms of
// ocr/passport_numbers.h.
struct PassportValues {
  std::optional<std::string> series;      // "DDDD DDDDDD"
  std::optional<std::string> code;        // "DDD-DDD"
  std::optional<std::string> issue_date;  // as printed, or "DD.MM.YYYY" from the zone
};

// The passport values of `text` (valid UTF-8) and its lower-cased copy `lower`, all absent when
// `document_lower`, the whole document lower-cased (of which `text` may be the holder's lines), is
// not the holder's passport and names none (ocr/passport_marks.h): a page whose passport words
// stand in a stamp still reads as the passport. `own_form`: the document is the holder's own form
// (a questionnaire, a declaration) whose fields hold the passport (ocr/passport_marks.h). The
// values that the passport's machine-readable zone confirms by its check digits come first
// (ocr/machine_zone.h); the printed ones fill the rest:
// - series: the first place where the series (four digits, or two pairs of digits with one
//   white-space character between) and the six-digit number stand together, apart by one
//   white-space character (a line break followed by a blank line counts as one) or by "№" or the
//   word "номер" with up to two white-space characters on either side, with no digit just before
//   and neither a digit, a letter nor '<' just after; else the first run of
//   exactly ten digits with the same neighbours, split after its fourth digit. Never on a line of
//   the machine-readable zone, in a phone number (a '+' before it), or labelled on its line as
//   another number (a phone, an INN, an account, ...). A text that names two passports (a
//   contract's two parties) gives none of their printed values.
// - code: the first "DDD-DDD" with neither a digit nor "-" on either side, on no line labelled
//   as another number.
// - issue date: after "дата выдачи" (not one followed by another document's name, "дата выдачи
//   справки"), else after the word "выдан", else after "issued": the first digit later in the text
//   starting DD.DD.DDDD, DD.DD.DD or DDDD-DD-DD.
// In a text that only names the passport (a statement, a certificate, another kind of passport)
// each value is read only on a line that names the passport, and the date only on its label's
// line: the document's own date of issue is not the passport's.
PassportValues find_passport_values(std::string_view text, std::string_view lower,
                                    std::string_view document_lower, bool own_form);

}  // namespace vellumark
