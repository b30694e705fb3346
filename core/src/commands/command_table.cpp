/*
 * Builds the program's single command list. Each entry pairs the name the page sends with a
 * CommandMode and the handler that serves it, all declared in the command headers included here.
 * The table marks pickers, storage state, update checks, shelf synchronisation, page printing and
 * export-folder picking as task; every other command is a call. A name here is the wire name, so
 * renaming one means renaming it in the page's wrappers too. The names mostly match their
 * handlers, but set_default_printer_cmd is served by set_default_printer_command.
 */
#include "commands/command_table.h"

#include "commands/app_info_command.h"
#include "commands/bankpack_commands.h"
#include "commands/client_folder_commands.h"
#include "commands/dropped_files_command.h"
#include "commands/export_folder_commands.h"
#include "commands/form_commands.h"
#include "commands/import_commands.h"
#include "commands/opening_commands.h"
#include "commands/picker_commands.h"
#include "commands/printer_commands.h"
#include "commands/storage_commands.h"
#include "commands/update_commands.h"

namespace vellumark {

// Returns a new vector on each call, so a caller may keep or change its own copy without touching
// anyone else's.
std::vector<CommandEntry> command_table() {
  // Thirty-six entries, each given as {name, mode, handler}; the table's order carries no meaning
  // beyond where each entry appears in the returned vector.
  return {
      {"get_app_info", CommandMode::call, get_app_info_command},
      {"take_dropped_files", CommandMode::call, take_dropped_files_command},
      {"pick_import_file", CommandMode::task, pick_import_file_command},
      {"pick_backup_target", CommandMode::task, pick_backup_target_command},
      {"pick_restore_file", CommandMode::task, pick_restore_file_command},
      {"initialize_storage", CommandMode::call, initialize_storage_command},
      {"get_storage_state", CommandMode::task, get_storage_state_command},
      {"list_clients", CommandMode::call, list_clients_command},
      {"create_client", CommandMode::call, create_client_command},
      {"upsert_client", CommandMode::call, upsert_client_command},
      {"change_client_stage", CommandMode::call, change_client_stage_command},
      {"list_audit_events", CommandMode::call, list_audit_events_command},
      {"list_documents", CommandMode::call, list_documents_command},
      {"get_setting", CommandMode::call, get_setting_command},
      {"set_setting", CommandMode::call, set_setting_command},
      {"backup_database", CommandMode::call, backup_database_command},
      {"restore_database", CommandMode::call, restore_database_command},
      {"pick_clients_folder", CommandMode::task, pick_clients_folder_command},
      {"list_client_folder", CommandMode::call, list_client_folder_command},
      {"create_client_folder", CommandMode::call, create_client_folder_command},
      {"generate_client_pdf", CommandMode::call, generate_client_pdf_command},
      {"list_printers", CommandMode::call, list_printers_command},
      {"set_default_printer_cmd", CommandMode::call, set_default_printer_command},
      {"import_and_ocr", CommandMode::call, import_and_ocr_command},
      {"open_in_explorer", CommandMode::call, open_in_explorer_command},
      {"open_external_url", CommandMode::call, open_external_url_command},
      {"check_for_update", CommandMode::task, check_for_update_command},
      {"download_update", CommandMode::task, download_update_command},
      {"load_bankpacks", CommandMode::call, load_bankpacks_command},
      {"open_bankpack_original", CommandMode::call, open_bankpack_original_command},
      {"sync_bankpacks", CommandMode::task, sync_bankpacks_command},
      {"print_page", CommandMode::task, print_page_command},
      {"pick_export_folder", CommandMode::task, pick_export_folder_command},
      {"export_folder_access", CommandMode::call, export_folder_access_command},
      {"export_folder_entry", CommandMode::call, export_folder_entry_command},
      {"write_export_file", CommandMode::call, write_export_file_command},
  };
}

}  // namespace vellumark
