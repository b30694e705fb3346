#pragma once
// The printer commands: the list of printers, the switch of the user's default printer that
// printing from the page wraps around each print, and the print of the page itself.

#include "dispatch/command.h"

namespace vellumark {

// `list_printers`: every PrinterInfo, the user's default flagged.
Result<Reply> list_printers_command(AppContext& app, const CommandArgs& args);
// `set_default_printer_cmd` (`name`, passed on exactly as received): makes that printer the
// user's default; replies the previous default's name, or null when there was none.
Result<Reply> set_default_printer_command(AppContext& app, const CommandArgs& args);
// `print_page`: the window's print dialog over the page, with the printer of the setting
// "printer" chosen in it; answers once the print has ended: true when the job went to the print
// system, false when the broker closed the dialog. A failed print gives its text.
void print_page_command(AppContext& app, const CommandArgs& args, Completion done);

}  // namespace vellumark
