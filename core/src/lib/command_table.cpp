/*
 * Lists every command the page may call and where it runs. Call entries run one at a time on the
 * command worker in arrival order. Task entries go to the pool because they wait on a dialog. A
 * name missing from this list is answered as not found.
 */
#include "lib/command_table.h"

#include "lib/app_info_command.h"
#include "lib/client_folder_commands.h"
#include "lib/dropped_files_command.h"
#include "lib/picker_commands.h"

namespace vellumark {

std::vector<CommandSpec> command_table() {
  return {
      {"get_app_info", CommandMode::call, get_app_info_command},
      {"take_dropped_files", CommandMode::call, take_dropped_files_command},
      {"pick_import_file", CommandMode::task, pick_import_file_command},
      {"pick_backup_target", CommandMode::task, pick_backup_target_command},
      {"pick_restore_file", CommandMode::task, pick_restore_file_command},
      {"list_client_folder", CommandMode::call, list_client_folder_command},
      {"create_client_folder", CommandMode::call, create_client_folder_command},
  };
}

}  // namespace vellumark
