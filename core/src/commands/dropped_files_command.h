#pragma once
// `take_dropped_files`: hands the page every file dropped on the window since the last call.

#include "dispatch/command.h"

namespace vellumark {

// The queued FileTokens, oldest first, as a JSON list; the queue is left empty. Never fails.
Result<Reply> take_dropped_files_command(AppContext& app, const CommandArgs& args);

}  // namespace vellumark
