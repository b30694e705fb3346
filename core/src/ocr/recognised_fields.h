#pragma once
// The keys of the values the recognition finds in a text (parse_ocr_fields(), ocr/ocr_fields.h):
// the ids of the card fields they fill, and one hint that fills none. The interface reads these
// values by the same keys; its test recognisedFields.test.ts reads this file and holds every key
// here to its field catalogue, or to its list of hints. So this file holds these constants alone.

#include <array>
#include <string_view>

namespace vellumark::recognised_field {

inline constexpr std::string_view snils = "snils";
inline constexpr std::string_view inn = "inn";
inline constexpr std::string_view passport_series = "passport_series";
inline constexpr std::string_view passport_code = "passport_code";
inline constexpr std::string_view passport_issue_date = "passport_issue_date";
inline constexpr std::string_view birth_place = "birth_place";
inline constexpr std::string_view email = "email";
// A phone number seen in the text: a hint that the card writes into no field.
inline constexpr std::string_view phone_hint = "phone_hint";
inline constexpr std::string_view employer = "employer";
inline constexpr std::string_view position = "position";
inline constexpr std::string_view income = "income";
inline constexpr std::string_view marital_status = "marital_status";

// Every key, in the order the values are tried (and given).
inline constexpr std::array all = {
    snils,      inn,      passport_series, passport_code, passport_issue_date, birth_place, email,
    phone_hint, employer, position,        income,        marital_status};

}  // namespace vellumark::recognised_field
