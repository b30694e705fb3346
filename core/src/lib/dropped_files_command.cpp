#include "lib/dropped_files_command.h"

#include "lib/dropped_files.h"
#include "lib/file_token_json.h"

namespace vellumark {

Result<Json> take_dropped_files_command(AppContext&, const CommandArgs&) {
  Json out = Json::array();
  for (const FileToken& file : take_dropped()) out.push_back(file_token_json(file));
  return out;
}

}  // namespace vellumark
