#include "lib/window_events.h"

namespace vellumark {

void on_files_dropped(const std::vector<std::filesystem::path>&) {
  // The dropped-files queue takes them over once it exists; until then a drop hands over nothing.
}

}  // namespace vellumark
