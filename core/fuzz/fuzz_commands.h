#pragma once
// Which commands the page-message target runs, and with what in place of the outside world. Every
// command of the program's table must be named here: a command added to the table without an
// entry stops the target at start (and so fails its smoke test), so that each new command with
// page or server input joins the fuzzing deliberately.

#include <string>
#include <string_view>

namespace vellumark {

// True unless `name` is a command of the table that is left out of the fuzzing. Names that are
// no command at all are fuzzed: the dispatcher's refusal of them is part of what is checked.
bool fuzzed_command(std::string_view name);

// The names of the table's commands that have no entry, separated by ", "; empty when all have.
std::string unlisted_commands();

}  // namespace vellumark
