#include "base/log_line.h"

#include <unistd.h>

#include <cerrno>

#include "base/text.h"
#include "base/utf8.h"

namespace vellumark {

namespace {

// Appends `text` (valid UTF-8) to `line` with every control character written as a space.
void append_on_one_line(std::string& line, std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    if (is_control_char(next_char(text, pos))) {
      line.push_back(' ');
    } else {
      line.append(text, start, pos - start);
    }
  }
}

}  // namespace

std::string as_log_line(std::string_view text, const LogFolders& folders) {
  const std::string repaired = repair_utf8(without_private_names(text, folders));
  std::string line;
  line.reserve(repaired.size());
  append_on_one_line(line, repaired);
  return line;
}

void write_log_line(std::string_view head, std::string_view text, const LogFolders& folders) {
  std::string line;
  append_on_one_line(line, repair_utf8(head));
  line += as_log_line(text, folders);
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
