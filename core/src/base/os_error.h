#pragma once
// Failures of the operating system. The broker reads what happened and what to do, in Russian,
// chosen by the error's class (one table for the whole program: os_cause_text); the log keeps the
// step that failed and the system's own words, "{message} (os error {code})".

#include <string>
#include <string_view>
#include <system_error>

#include "base/failure.h"

namespace vellumark {

// The operating system's message for `error_number` (an errno value) followed by " (os error N)":
// the system's own words, for the trail.
std::string os_error_text(int error_number);

// The same for a failure reported as an error code of the standard library's file functions.
std::string os_error_text(const std::error_code& error);

// What the broker reads for `error_number`: what happened and what to do, in Russian. An error
// without a text of its own names its code and sends the broker to the support page.
std::string os_cause_text(int error_number);

// The failure of the step `step` ("open /a/b.pdf", "create folder /c") with `error_number`: the
// text os_cause_text(), the trail "{step}: {os_error_text()}" (the system's words alone for an
// empty step).
Failure os_failure(int error_number, std::string_view step);

// The same for an error code of the standard library's file functions.
Failure os_failure(const std::error_code& error, std::string_view step);

}  // namespace vellumark
