/*
 * Sorts names by the "plugin:" prefix and allows exactly two of them, by exact match.
 */
#include "dispatch/plugin_access.h"

namespace vellumark {

bool is_plugin_command(std::string_view name) { return name.starts_with("plugin:"); }

bool plugin_command_allowed(std::string_view name) {
  return name == "plugin:event|listen" || name == "plugin:event|unlisten";
}

}  // namespace vellumark
