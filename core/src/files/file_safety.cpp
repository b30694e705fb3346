#include "files/file_safety.h"

#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <system_error>

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// As many links as the system itself follows in one path.
constexpr int kMostLinks = 40;

bool owned_by_root_or_me(const struct stat& info) {
  return info.st_uid == 0 || info.st_uid == ::geteuid();
}

bool written_only_by_owner(const struct stat& info) {
  return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A folder in which no other user can add, remove or rename an entry of ours.
bool safe_folder(const fs::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  return owned_by_root_or_me(info) && (written_only_by_owner(info) || (info.st_mode & S_ISVTX));
}

// Appends the components of `path` (never a root) to the front of `pending`, in order.
void put_first(std::deque<std::string>& pending, const fs::path& path) {
  std::deque<std::string> parts;
  for (const fs::path& part : path.relative_path()) parts.push_back(part.string());
  pending.insert(pending.begin(), parts.begin(), parts.end());
}

}  // namespace

// The path is resolved here one name at a time, as the system resolves it: every folder that
// holds an entry on the way, a link included, is judged before the entry is looked at, so a link
// kept in a folder others may write is caught even when what it names is safe.
bool safe_from_other_users(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return false;
  std::deque<std::string> pending;
  put_first(pending, absolute);
  fs::path current = "/";
  if (!safe_folder(current)) return false;
  int links = 0;
  while (!pending.empty()) {
    const std::string name = pending.front();
    pending.pop_front();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      current = current.parent_path();
      continue;
    }
    const fs::path entry = current / name;
    struct stat info {};
    if (::lstat(entry.c_str(), &info) != 0) return false;
    if (S_ISLNK(info.st_mode)) {
      if (++links > kMostLinks) return false;
      const fs::path target = fs::read_symlink(entry, error);
      if (error) return false;
      if (target.is_absolute()) current = "/";
      put_first(pending, target);
      continue;
    }
    if (pending.empty()) {
      return S_ISREG(info.st_mode) && owned_by_root_or_me(info) && written_only_by_owner(info);
    }
    if (!safe_folder(entry)) return false;
    current = entry;
  }
  return false;  // the path named a folder
}

}  // namespace vellumark
