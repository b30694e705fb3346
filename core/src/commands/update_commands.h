#pragma once
// The commands of program updates: the check for a newer version and the download, verification
// and start of its installer. Both run as tasks: they wait on the network.

#include <string>
#include <string_view>

#include "app/app_context.h"
#include "dispatch/command.h"

namespace vellumark {

// The manifest address used when the page names none: "/promo/update-manifest.json" on the
// maker's server at `server_origin`.
std::string default_manifest_url(std::string_view server_origin);

// check_for_update {currentVersion, manifestUrl?}: the manifest when its version is newer than
// currentVersion, else null.
Result<Reply> check_for_update_command(AppContext& app, const CommandArgs& args);

// download_update {manifest}: downloads and verifies the installer into the updates folder of the
// local data folder, has it started once the program has ended, asks the program to end with code
// 0 and then replies with the installer's path. Any failure before the start leaves the program
// running and says why.
Result<Reply> download_update_command(AppContext& app, const CommandArgs& args);

}  // namespace vellumark
