#pragma once
// The printer commands: the list of printers and the switch of the user's default printer that
// printing from the page wraps around each print.

#include "dispatch/command.h"

namespace vellumark {

// `list_printers`: every PrinterInfo, the user's default flagged.
Result<Reply> list_printers_command(AppContext& app, const CommandArgs& args);
// `set_default_printer_cmd` (`name`, passed on exactly as received): makes that printer the
// user's default; replies the previous default's name, or null when there was none.
Result<Reply> set_default_printer_command(AppContext& app, const CommandArgs& args);

}  // namespace vellumark
