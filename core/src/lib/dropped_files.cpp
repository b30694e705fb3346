#include "lib/dropped_files.h"

#include <array>
#include <string>
#include <string_view>
#include <system_error>

#include "base/text.h"

namespace vellumark {

namespace {

// The text after the last full stop of a file name; empty when there is none, when the only full
// stop opens the name, or when the name ends with one.
std::string_view extension_of(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

bool is_importable_extension(std::string_view extension) {
  static constexpr std::array<std::string_view, 6> kTypes = {"pdf", "jpg", "jpeg",
                                                             "png", "tif", "tiff"};
  std::string lower(extension);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::string_view type : kTypes) {
    if (lower == type) return true;
  }
  return false;
}

}  // namespace

bool is_importable_drop(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error) || error) return false;
  const std::string name = path.filename().string();
  return is_valid_utf8(name) && is_importable_extension(extension_of(name));
}

void DroppedQueue::push(const std::vector<std::filesystem::path>& paths, TokenStore& tokens,
                        const Clock& clock) {
  std::lock_guard lock(mutex_);
  for (const std::filesystem::path& path : paths) {
    if (!is_importable_drop(path)) continue;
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
  static DroppedQueue queue;
  return queue;
}

void push_dropped_files(const std::vector<std::filesystem::path>& paths, const Clock& clock) {
  dropped_queue().push(paths, token_store(), clock);
}

std::vector<FileToken> take_dropped() { return dropped_queue().take(); }

}  // namespace vellumark
