/*
 * Answers get_app_info with a fixed JSON object holding the display name, the build's version text
 * and the platform "linux".
 */
#include "lib/app_info_command.h"

#include "lib/build_config.h"

namespace vellumark {

Result<Json> get_app_info_command(AppContext&, const CommandArgs&) {
  Json info = Json::object();
  info["name"] = "Веллумарк";
  info["version"] = std::string(kVersion);
  info["platform"] = "linux";
  return info;
}

}  // namespace vellumark
