#include "dispatch/window_events.h"

#include "dispatch/dropped_files.h"

namespace vellumark {

void on_files_dropped(const std::vector<std::filesystem::path>& paths) {
  // The importable files wait in the dropped-files queue, each with an "import" token, until the
  // page collects them with take_dropped_files.
  push_dropped_files(paths);
}

}  // namespace vellumark
