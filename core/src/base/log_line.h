#pragma once
// The program's log is its standard error stream (it writes no log file). Each entry is one line,
// written whole, so that lines of threads never interleave and a reader can take them one by one.
// A line names no client: the names a trail marks show only as far as the log's folders allow
// (base/log_names.h).

#include <string>
#include <string_view>

#include "base/log_names.h"

namespace vellumark {

// `text` as one line: its private names shown as `folders` allow (none known: every one hidden),
// invalid UTF-8 replaced and every control character (line ends included) written as a space, so
// nothing a failure quotes can start a line of its own.
std::string as_log_line(std::string_view text, const LogFolders& folders = {});

// Writes one line to the standard error stream in one write: `head`, then as_log_line(`text`,
// `folders`), then a line end. The head is the writer's own words, who writes and what it did
// ("vellumark: open_in_explorer refused: ", "[bankpack] "): it is kept as written (control
// characters aside), so a hidden name, whose parts are hidden wherever they stand in the text,
// never cuts into the program's name or the command a reader looks for.
void write_log_line(std::string_view head, std::string_view text, const LogFolders& folders = {});

}  // namespace vellumark
