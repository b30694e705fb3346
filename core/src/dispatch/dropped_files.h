#pragma once
// The queue of files dropped on the window, waiting for the page to collect them. Only existing
// files of the types that can be imported (pdf, jpg, jpeg, png, tif, tiff, any letter case) are
// queued, each with an "import" token; the queue keeps the newest 30.
//
// THREAD SAFETY: the process-wide queue (dropped_queue()) has its own lock, held only inside one
// call. push() issues tokens while holding it, so its lock always comes before the token store's.

#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <vector>

#include "base/clock.h"
#include "dispatch/file_tokens.h"
#include "model/records.h"

namespace vellumark {

class DroppedQueue {
 public:
  // The most entries the queue keeps after a drop; older ones fall out first.
  static constexpr std::size_t kLimit = 30;

  // Queues the importable files among the `paths` of one drop, in drop order, each with a new
  // "import" token from `tokens`. Folders, missing entries, other types and names that are not
  // valid UTF-8 are skipped without a word. Then cuts the queue to the newest kLimit entries.
  void push(const std::vector<std::filesystem::path>& paths, TokenStore& tokens,
            const Clock& clock);

  // Every queued entry, oldest first, leaving the queue empty.
  std::vector<FileToken> take();

 private:
  std::mutex mutex_;               // guards entries_
  std::deque<FileToken> entries_;  // oldest first
};

// The process's dropped-files queue: empty at start.
DroppedQueue& dropped_queue();

// Whether a drop of `path` may be imported: an existing regular file (links followed) whose
// UTF-8 name has one of the importable extensions.
bool is_importable_drop(const std::filesystem::path& path);

// What the window does on a drop: dropped_queue().push(paths, token_store(), clock).
void push_dropped_files(const std::vector<std::filesystem::path>& paths,
                        const Clock& clock = system_clock());

// dropped_queue().take().
std::vector<FileToken> take_dropped();

}  // namespace vellumark
