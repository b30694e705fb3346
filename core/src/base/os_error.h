#pragma once
// The operating system's text for a failed call, the one form every failure of a file, folder or
// process step is reported in: "{message} (os error {code})".

#include <string>
#include <system_error>

namespace vellumark {

// The operating system's message for `error_number` (an errno value) followed by " (os error N)".
std::string os_error_text(int error_number);

// The same for a failure reported as an error code of the standard library's file functions.
std::string os_error_text(const std::error_code& error);

}  // namespace vellumark
