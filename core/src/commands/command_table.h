#pragma once
// The fixed table of the program's commands, in one place.

#include <vector>

#include "dispatch/command.h"

namespace vellumark {

std::vector<CommandEntry> command_table();

}  // namespace vellumark
