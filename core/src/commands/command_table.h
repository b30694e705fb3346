#pragma once
// The fixed table of the program's commands, in one place. The page sends commands only through
// its wrappers (app/src/lib/bridge/commandApi.ts), whose names the `shared_facts` test
// (core/tools/check_shared_facts.cmake) finds in this table's source, command_table.cpp.

#include <vector>

#include "dispatch/command.h"

namespace vellumark {

std::vector<CommandEntry> command_table();

}  // namespace vellumark
