#include "fuzz_commands.h"

#include "commands/command_table.h"

namespace vellumark {
namespace {

// One command and how the target meets it.
struct FuzzedCommand {
  std::string_view name;
  bool fuzzed;            // false: messages naming it are skipped
  std::string_view note;  // what stands in for the outside world, or why it is left out
};

// To add a command: one line here, a seed message in seeds/bridge_message/ with the arguments a
// real page sends, and its argument keys in bridge_message.dict. A command that reaches the
// network, a dialog or another program runs only against a fake in the target's AppContext
// (bridge_message_fuzzer.cpp); if none can stand in, mark it left out and say why.
constexpr FuzzedCommand kCommands[] = {
    {"get_app_info", true, ""},
    {"take_dropped_files", true, "the drop queue stays empty: nothing drops files"},
    {"pick_import_file", true, "FakePickers: every dialog closes without a choice"},
    {"pick_backup_target", true, "FakePickers"},
    {"pick_restore_file", true, "FakePickers"},
    {"initialize_storage", true, ""},
    {"get_storage_state", true, ""},
    {"list_clients", true, ""},
    {"create_client", true, ""},
    {"upsert_client", true, ""},
    {"change_client_stage", true, ""},
    {"list_audit_events", true, ""},
    {"list_documents", true, ""},
    {"get_setting", true, ""},
    {"set_setting", true, ""},
    {"backup_database", true, "a token names the target; an unknown one is refused"},
    {"restore_database", true, "a token names the source; an unknown one is refused"},
    {"pick_clients_folder", true, "FakePickers"},
    {"list_client_folder", true, "the clients folder lies in the input's own folder"},
    {"create_client_folder", true, "the clients folder lies in the input's own folder"},
    {"generate_client_pdf", true, "the real PDF writer, into the input's own folder"},
    {"list_printers", true, "FakePrinters"},
    {"set_default_printer_cmd", true, "FakePrinters"},
    {"import_and_ocr", true, "no recognition program is found; a token names the file"},
    {"open_in_explorer", true, "FakeOpener"},
    {"open_external_url", true, "FakeOpener"},
    {"check_for_update", false,
     "fetches the manifest from an address the page or the settings give, and no fake client "
     "can stand in; the manifest's reader is fuzzed in downloaded_text, its arguments in "
     "command_records"},
    {"download_update", false,
     "downloads from the manifest's address and starts the installer; the manifest argument's "
     "reader is fuzzed in command_records"},
    {"load_bankpacks", true, "the input's own (empty) pack cache"},
    {"open_bankpack_original", true, "FakeOpener"},
    {"sync_bankpacks", false,
     "fetches the shelf from an address the page or the settings give; the envelope and index "
     "readers are fuzzed in downloaded_text, the known versions in command_records"},
    {"print_page", true, "FakePagePrinting: every print ends as printed"},
    {"pick_export_folder", true, "FakePickers"},
    {"export_folder_access", true, "@EXPORT_FOLDER@ names a folder granted in the input's own"},
    {"export_folder_entry", true, "@EXPORT_FOLDER@ names a folder granted in the input's own"},
    {"write_export_file", true, "@EXPORT_FOLDER@ names a folder granted in the input's own"},
};

const FuzzedCommand* find_command(std::string_view name) {
  for (const FuzzedCommand& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

}  // namespace

bool fuzzed_command(std::string_view name) {
  const FuzzedCommand* command = find_command(name);
  return command == nullptr || command->fuzzed;
}

std::string unlisted_commands() {
  std::string unlisted;
  for (const CommandEntry& entry : command_table()) {
    if (find_command(entry.name) != nullptr) continue;
    if (!unlisted.empty()) unlisted += ", ";
    unlisted += entry.name;
  }
  return unlisted;
}

}  // namespace vellumark
