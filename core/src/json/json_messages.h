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

// Description of a text value: "string " and the text in quotation marks, with quotation marks,
// reverse solidi and control characters escaped.
std::string describe_string(std::string_view text);

// Description of a floating-point number: its shortest decimal form that reads back the same.
std::string describe_float(double value);

// "invalid type: {found}, expected {expected}", `found` being an already made description.
std::string invalid_type_described(std::string_view found, std::string_view expected);

// "invalid type: {}, expected {}" filled with the description of `found` and `expected`.
std::string invalid_type_message(const Json& found, std::string_view expected);

}  // namespace vellumark
