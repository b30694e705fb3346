#pragma once
// Commands that exist only in a build with the automation entry, and only while a WebDriver runs
// the program (--automation): ways for the window tests to reach what no action of the page
// reaches by itself. A release build compiles none of this.

#include <vector>

#include "dispatch/command.h"

namespace vellumark {

// The commands below, to be added to the program's table.
std::vector<CommandEntry> automation_command_table();

// `automation_request_exit` {code}: asks the program to end with `code`, a whole number from 0 to
// 255, through the application's ExitRequest, as the update installer's start does. Replies null
// at once; the program ends afterwards. Fails when the program has no way to end itself.
Result<Reply> automation_request_exit_command(AppContext& app, const CommandArgs& args);

}  // namespace vellumark
