#pragma once
// The access check for the shell's own plugin commands. The page may use only the event
// listen/unlisten pair (file-drag events); every other "plugin:" name is refused.

#include <string_view>

namespace vellumark {

// True for names that belong to the shell ("plugin:..."), which never reach the command table.
bool is_plugin_command(std::string_view name);

// True only for "plugin:event|listen" and "plugin:event|unlisten".
bool plugin_command_allowed(std::string_view name);

}  // namespace vellumark
