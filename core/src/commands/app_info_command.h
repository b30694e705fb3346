#pragma once
// `get_app_info`: the program's name, version and platform, constants of the build.

#include "dispatch/command.h"

namespace vellumark {

Result<Reply> get_app_info_command(AppContext& app, const CommandArgs& args);

}  // namespace vellumark
