#include "lib/command_table.h"

#include "lib/app_info_command.h"

namespace vellumark {

std::vector<CommandSpec> command_table() {
  return {
      {"get_app_info", CommandMode::call, get_app_info_command},
  };
}

}  // namespace vellumark
