#pragma once
// What the window tells the core. Called by the shell on the main thread.

#include <filesystem>
#include <vector>

namespace vellumark {

// A completed drop of files on the window: all paths at once, in the order the shell got them.
// Called before the page hears of the drop, so the page finds them queued when it asks.
void on_files_dropped(const std::vector<std::filesystem::path>& paths);

}  // namespace vellumark
