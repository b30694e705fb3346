/*
 * Forwards the take_dropped() queue as JSON; the context and arguments are ignored.
 */
#include "commands/dropped_files_command.h"

#include "dispatch/dropped_files.h"
#include "json/records_json.h"

namespace vellumark {

Result<Reply> take_dropped_files_command(AppContext&, const CommandArgs&) {
  return to_json(take_dropped());
}

}  // namespace vellumark
