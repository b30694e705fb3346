/*
 * Filters the paths of a drop down to importable regular files and keeps them in a bounded,
 * process-wide queue, each with an import token, until the page takes them. push() issues tokens
 * while holding the queue's lock, so the store's lock is always taken second. take() moves every
 * entry out at once and leaves the queue empty.
 */
#include "dispatch/dropped_files.h"

#include <string>
#include <string_view>
#include <system_error>

#include "base/utf8.h"
#include "documents/document_types.h"

namespace vellumark {

bool is_importable_drop(const std::filesystem::path& path) {
  std::error_code error;
  // An error while looking, such as a denied permission, counts as not importable, so a bad path
  // is skipped and nothing throws.
  if (!std::filesystem::is_regular_file(path, error) || error) return false;
  const std::string name = path.filename().string();
  return is_valid_utf8(name) && is_importable_file_name(name);
}

void DroppedQueue::push(const std::vector<std::filesystem::path>& paths, TokenStore& tokens,
                        const Clock& clock) {
  std::lock_guard lock(mutex_);
  for (const std::filesystem::path& path : paths) {
    if (!is_importable_drop(path)) continue;
    // A token is issued even for an entry the cut below removes. For example, 40 importable files
    // dropped on an empty queue issue 40 tokens, but only the last 30 stay queued.
    entries_.push_back(
        {path.filename().string(), tokens.issue(TokenKind::import_file, path, clock)});
  }
  // Entries that fall out keep their tokens until those expire.
  while (entries_.size() > kLimit) entries_.pop_front();
}

std::vector<FileToken> DroppedQueue::take() {
  std::lock_guard lock(mutex_);
  std::vector<FileToken> out(std::make_move_iterator(entries_.begin()),
                             std::make_move_iterator(entries_.end()));
  entries_.clear();
  return out;
}

DroppedQueue& dropped_queue() {
  // A function-local static is built once, on first use, and C++ makes that first construction
  // safe across threads.
  static DroppedQueue queue;
  return queue;
}

void push_dropped_files(const std::vector<std::filesystem::path>& paths, const Clock& clock) {
  dropped_queue().push(paths, token_store(), clock);
}

std::vector<FileToken> take_dropped() { return dropped_queue().take(); }

}  // namespace vellumark
