#pragma once
// The commands that hand things over to the desktop: `open_in_explorer` shows a folder or file
// under the clients folder or the application-data folder, `open_external_url` opens a link.
// Both go through the opener of the application context and open nothing they refuse.

#include "desktop/opener.h"
#include "dispatch/command.h"

namespace vellumark {

// The application's opener; without one, an opener for which every opening fails as having
// opened nothing.
Opener& opener_of(AppContext& app);

// `open_in_explorer` {path}: the path is stripped of a verbatim prefix and held to the path rule,
// then confined under the clients folder, else under the application-data folder (the latter's
// message is the reply when neither holds it); the canonical path is shown. Replies null.
Result<Reply> open_in_explorer_command(AppContext& app, const CommandArgs& args);

// `open_external_url` {url}: opens an allowed link with the desktop's handler. Replies null.
Result<Reply> open_external_url_command(AppContext& app, const CommandArgs& args);

}  // namespace vellumark
