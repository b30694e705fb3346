#pragma once
// The fixed table of the program's commands, in one place.

#include <vector>

#include "dispatch/command.h"

namespace vellumark {

std::vector<CommandSpec> command_table();

}  // namespace vellumark
