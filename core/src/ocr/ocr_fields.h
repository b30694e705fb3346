#pragma once
// Card values picked out of a recognised text: document numbers, the passport's issue date, birth
// place, e-mail, a phone number, employer, position, monthly income and marital status. A pure
// function of the text; the card decides which values it takes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"

namespace vellumark {

// The values found, by the keys of ocr/recognised_fields.h in the order they are tried: snils,
// inn, passport_series, passport_code, passport_issue_date, birth_place, email, phone_hint,
// employer, position, income, marital_status. A field is present only when its rule found a
// value; none for an empty text or one without findings. Invalid UTF-8 is read as U+FFFD. `inn` is
// the first run of exactly 12 digits whose check digits hold (a person's INN; ten digits are an
// organisation's). The passport's values come only from the holder's passport, its
// machine-readable lines first, or from the lines of a document that name it (see
// ocr/passport_fields.h). `birth_place` is never a date (ocr/birth_place.h). The record of a birth
// (ocr/birth_record.h) gives neither a place of birth nor passport values: they are the child's
// and its parents'; a passport before it in the text gives its own. `employer`, `position` and
// `birth_place` are never a table's column names, a form's bracketed hint or a line to fill in;
// `employer` stops before the organisation's ИНН, КПП or ОГРН, and `employer` and `position`
// before a record's grounds. They are the person's current job (ocr/current_job.h): a label's
// first place that gives a value, or in an employment record its latest record's.
// `income` is the first amount in whole roubles after "среднемесячный доход", "средний доход",
// "доход", "заработная плата", "з/п" or "сумма дохода". `marital_status` is the status named alone
// or ticked with certainty (ocr/marital_status.h). Memory is a small multiple of the text's length
// (the text and its lower-cased copy).
std::vector<ExtractedField> parse_ocr_fields(std::string_view text);

// True when `digits` is 10 or 12 ASCII digits whose INN check digits hold: the tenth of ten, or
// the eleventh and twelfth of twelve, each the weighted sum of the digits before it modulo 11,
// then modulo 10.
bool inn_check_digits_hold(std::string_view digits);

// The value after the first label (tried in order) that has one: the rest of the label's line
// after blanks, tabs, "-", ":", "—", "|" and bracketed hints, trimmed of white space and ":",
// holding a letter outside brackets, 3 to 119 bytes long, at the label's first place that gives
// one (ocr/labelled_values.h). Labels are lower-case and found case-insensitively. nullopt when
// none gives one.
std::optional<std::string> extract_labelled_value(const std::vector<std::string_view>& labels,
                                                  std::string_view text);

}  // namespace vellumark
