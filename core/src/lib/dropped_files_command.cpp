/*
 * Hands over the queued dropped files and empties the queue, so each drop is answered once.
 */
#include "lib/dropped_files_command.h"

#include "json/records_json.h"
#include "lib/dropped_files.h"

namespace vellumark {

Result<Reply> take_dropped_files_command(AppContext&, const CommandArgs&) {
  return to_json(take_dropped());
}

}  // namespace vellumark
