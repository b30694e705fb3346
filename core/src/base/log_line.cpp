#include "base/log_line.h"

#include <unistd.h>

#include <cerrno>

#include "base/text.h"
#include "base/utf8.h"

namespace vellumark {

std::string as_log_line(std::string_view text, const LogFolders& folders) {
  const std::string repaired = repair_utf8(without_private_names(text, folders));
  std::string line;
  line.reserve(repaired.size());
  for (std::size_t pos = 0; pos < repaired.size();) {
    const std::size_t start = pos;
    if (is_control_char(next_char(repaired, pos))) {
      line.push_back(' ');
    } else {
      line.append(repaired, start, pos - start);
    }
  }
  return line;
}

void write_log_line(std::string_view text, const LogFolders& folders) {
  std::string line = as_log_line(text, folders);
  line.push_back('\n');
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nowhere to write: the log is lost, the program goes on
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace vellumark
