/*
 * Answers get_app_info with a fixed name, the build's kVersion and "linux", ignoring its
 * arguments.
 */
#include "commands/app_info_command.h"

#include "app/build_config.h"
#include "json/records_json.h"

namespace vellumark {

Result<Reply> get_app_info_command(AppContext&, const CommandArgs&) {
  return to_json(AppInfo{"Веллумарк", std::string(kVersion), "linux"});
}

}  // namespace vellumark
