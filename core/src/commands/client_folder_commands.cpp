/*
 * Serves the two client-folder commands: one lists a folder as one-time import tokens, the other
 * creates a client's folder and records it in storage. Each command checks every Result in turn
 * and replies with the first failure. Creation makes the folder on disk before anything else, so
 * every later failure goes through take_back, which removes the folder again. A folder is
 * therefore kept only together with its storage record.
 */
#include "commands/client_folder_commands.h"

#include <unistd.h>

#include "app/app_context.h"
#include "app/app_storage.h"
#include "dispatch/file_tokens.h"
#include "documents/client_folders.h"
#include "json/records_json.h"
#include "paths/path_rules.h"
#include "storage/clients.h"

namespace vellumark {

Result<Reply> list_client_folder_command(AppContext& app, const CommandArgs& args) {
  Result<std::string> dir = args.text("dir");
  if (!dir) return fail(dir.error());
  Result<std::string> stripped = strip_verbatim_prefix(*dir);
  if (!stripped) return fail(stripped.error());
  // The syntax check runs before confinement, so a malformed path is refused with the path rule's
  // message before the clients root is ever resolved.
  if (Result<void> syntax = check_path_syntax(*stripped); !syntax) return fail(syntax.error());
  Result<std::filesystem::path> root = clients_root(app);
  if (!root) return fail(root.error());
  Result<std::filesystem::path> folder = confine_to_root(*root, *stripped);
  if (!folder) return fail(folder.error());
  Result<std::vector<ListedFile>> files = scan_client_folder(folder->string());
  if (!files) return fail(files.error());

  Json reply = Json::array();
  // Each scanned file gets a fresh token stamped by the app clock, and the reply keeps the scan's
  // order.
  for (const FileToken& token : issue_folder_tokens(*files, *app.clock)) {
    reply.push_back(to_json(token));
  }
  return reply;
}

Result<Reply> create_client_folder_command(AppContext& app, const CommandArgs& args) {
  Result<std::string> base_name = args.text("baseName");
  if (!base_name) return fail(base_name.error());
  Result<std::string> client_id = args.text("clientId");
  if (!client_id) return fail(client_id.error());
  Result<std::filesystem::path> root = clients_root(app);
  if (!root) return fail(root.error());
  // From here on the folder exists, so each early return below must go through take_back and not
  // through fail directly.
  Result<std::string> made = make_client_folder(root->string(), *base_name);
  if (!made) return fail(made.error());
  // The folder and its record stand or fall together: a folder that no record names would never
  // be linked to its card, should the page not hear of it. Just made, it is empty.
  const auto take_back = [&](Failure failure) -> Result<Reply> {
    ::rmdir(made->c_str());
    // The rmdir result is ignored: the failure that caused the undo is the one the page is told.
    return fail(std::move(failure));
  };
  Result<std::string> shown = strip_verbatim_prefix(*made);
  if (!shown) return take_back(shown.error());
  auto connection = open_storage(app);
  if (!connection) return take_back(connection.error());
  if (auto recorded = record_client_folder(*connection, *app.clock, *client_id, *shown);
      !recorded) {
    return take_back(recorded.error());
  }
  // The reply is the prefix-stripped text, the same text the record stores for the client.
  return Json(*shown);
}

}  // namespace vellumark
