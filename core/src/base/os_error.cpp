#include "base/os_error.h"

#include <fmt/format.h>

#include <cstring>

namespace vellumark {

std::string os_error_text(int error_number) {
  return fmt::format("{} (os error {})", std::strerror(error_number), error_number);
}

std::string os_error_text(const std::error_code& error) {
  return fmt::format("{} (os error {})", error.message(), error.value());
}

}  // namespace vellumark
