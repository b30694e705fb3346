#pragma once
// Names that may be a client's, as the program's log may show them. The log (base/log_line.h) is
// what a broker sends along with a complaint: it names no client and no document.
//
// A trail marks every path and every value of the page or of the broker it names
// (private_name). The failure keeps the whole name, for the text the page reads; the log shows a
// marked name only as far as a folder it knows names no client:
// - a path below a folder whose entries name clients (the clients folder, the document store, the
//   written forms, a folder chosen for the export) keeps that folder and shows "…" for the rest:
//   "/home/anna/Клиенты/…";
// - a path below one of the program's own folders (the data folder, the local-data folder) shows
//   whole: the names there are the program's ("/home/anna/.local/share/…/settings.json.tmp");
// - any other name (a file chosen anywhere, a path or link of the page, a name relative to a
//   folder) shows as "…".
// The deepest known folder that holds a path decides. Whatever a hidden name stands for also
// stands unmarked elsewhere in a line: in the text the page reads ("папка не найдена:
// Клиенты_Петрова"), in what a program said about the file. So the whole name and its hidden
// parts (for a path below a known folder each name below it, for any other the whole and its
// last name) are hidden wherever they stand in the line.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"

namespace vellumark {

// The folders the log knows, each as the program names it (a folder may be given in more than
// one form, say as chosen and with its links resolved).
struct LogFolders {
  std::vector<std::filesystem::path> naming_clients;  // entries below name clients
  std::vector<std::filesystem::path> program_own;     // entries below are the program's own
};

// `name` (a path, a file's or folder's name, a link) marked for a trail. The marks are two
// control characters, which no page text carries; any such character in `name` itself, and any
// broken UTF-8, is replaced.
std::string private_name(std::string_view name);
std::string private_name(const std::filesystem::path& path);
inline std::string private_name(const std::string& name) {
  return private_name(std::string_view(name));
}
inline std::string private_name(const char* name) { return private_name(std::string_view(name)); }

// The program's own failure whose text is `text` followed by `name` ("путь не найден: " and the
// path): the page reads the name, the trail marks it.
Failure naming(std::string_view text, std::string_view name);
Failure naming(std::string_view text, const std::filesystem::path& path);
inline Failure naming(std::string_view text, const std::string& name) {
  return naming(text, std::string_view(name));
}
inline Failure naming(std::string_view text, const char* name) {
  return naming(text, std::string_view(name));
}

// `line` as the log may show it: each marked name shown as the header says, and every hidden part
// of one hidden wherever else it stands in the line. A mark left open hides the rest of the line.
std::string without_private_names(std::string_view line, const LogFolders& folders);

}  // namespace vellumark
