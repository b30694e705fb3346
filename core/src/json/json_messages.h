#pragma once
// The JSON reader's own wording for faults, shared by every reader of the core (argument
// readers, record readers, text readers), so that "invalid type: {}, expected {}" has one source.

#include <string>
#include <string_view>

#include "json/json_fwd.h"

namespace vellumark {

// How a found value is named inside messages: "null", "boolean `true`", "integer `5`",
// "floating point `5.5`", "string \"text\"", "sequence", "map".
std::string describe_value(const Json& value);

// The text in quotation marks, with quotation marks and reverse solidi escaped by a reverse
// solidus and control characters written as escapes ("\n", "\0", "\u{1b}", ...).
std::string quote_text(std::string_view text);

// Description of a text value: "string " and quote_text() of the text.
std::string describe_string(std::string_view text);

// Description of a floating-point number: its shortest decimal form that reads back the same.
std::string describe_float(double value);

// "invalid type: {found}, expected {expected}", `found` being an already made description.
std::string invalid_type_described(std::string_view found, std::string_view expected);

// "invalid type: {}, expected {}" filled with the description of `found` and `expected`.
std::string invalid_type_message(const Json& found, std::string_view expected);

// `message` with every value the readers' wording quotes blanked: a text's content after
// "string " ("string \"…\""), and what stands in backquotes after "boolean ", "integer ",
// "floating point " and "unknown variant " ("`…`"). Field and key names stay. For the log, which
// never holds what the page sent (a card holds passports).
std::string without_values(std::string_view message);

}  // namespace vellumark
