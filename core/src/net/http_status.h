#pragma once
// The text by which messages name an HTTP status: the code and its reason phrase, as in
// "манифест недоступен: 404 Not Found". Every message about an unwelcome status uses it.

#include <string>
#include <string_view>

#include "base/result.h"

namespace vellumark {

// "{code} {reason}" with the reason phrase of the HTTP status registry (RFC 9110 and the RFCs
// that add codes), or "{code} <unknown status code>" for a code it does not name.
std::string http_status_text(long status);

// Success for a status in 200..299; otherwise the failure "{label}: {code} {reason}".
Result<void> check_success_status(long status, std::string_view label);

}  // namespace vellumark
