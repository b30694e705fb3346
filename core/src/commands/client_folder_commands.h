#pragma once
// The commands over the client-folder tree: `list_client_folder` lists a client's folder as
// one-time "import" tokens, `create_client_folder` makes a new client's folder and records it.

#include "dispatch/command.h"

namespace vellumark {

// `list_client_folder` {dir}: the supported files of a folder under the clients folder, each as a
// FileToken {name, token} of kind "import", in the listing's order. The path is stripped of a
// verbatim prefix, held to the path rule, then confined under the clients folder with every link
// resolved; the first failure's message is the reply.
Result<Reply> list_client_folder_command(AppContext& app, const CommandArgs& args);

// `create_client_folder` {baseName, clientId}: creates the new client's folder under the clients
// folder, records it for the client (record_client_folder(): the card finds it there should it
// never hear the reply) and replies its path text. The client must be stored; a folder whose
// record fails is removed again. The first failure's message is the reply.
Result<Reply> create_client_folder_command(AppContext& app, const CommandArgs& args);

}  // namespace vellumark
