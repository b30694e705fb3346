/*
 * Registers and implements automation_request_exit, which checks its "code" argument and then
 * hands it to the application's exit request.
 */
#include "commands/automation_commands.h"

#include "app/app_context.h"
#include "json/json.h"
#include "json/json_messages.h"

namespace vellumark {

std::vector<CommandEntry> automation_command_table() {
  return {
      {"automation_request_exit", CommandMode::call, automation_request_exit_command},
  };
}

Result<Reply> automation_request_exit_command(AppContext& app, const CommandArgs& args) {
  auto found = args.value("code");
  if (!found) return fail(found.error());
  const Json& value = **found;
  // A non-integer value such as 1.5 or a string fails here, before the range check.
  if (!value.is_number_integer()) {
    return fail(args.wrap("code", invalid_type_message(value, "an exit code")));
  }
  const auto code = value.get<long long>();
  // The range is checked on the long long value, so the narrowing to int below cannot change it.
  if (code < 0 || code > 255) {
    return fail(args.wrap("code", "an exit code lies between 0 and 255"));
  }
  // Without an ExitRequest in the context the command fails instead of replying.
  if (!app.exit_request) return fail("the program cannot end itself here");
  app.exit_request->request_exit(static_cast<int>(code));
  return Json();
}

}  // namespace vellumark
