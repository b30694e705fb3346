#include "files/stale_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "files/file_descriptor.h"

namespace vellumark {

namespace {

// The names of the entries of the open folder `folder` that `keep` accepts, with their types as
// the folder listing tells them (DT_UNKNOWN where it does not).
template <class Keep>
std::vector<std::string> names_at(int folder, Keep keep) {
  std::vector<std::string> names;
  int listing_fd = ::dup(folder);
  if (listing_fd < 0) return names;
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    ::close(listing_fd);
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (keep(name)) names.emplace_back(name);
  }
  ::closedir(listing);
  return names;
}

FileDescriptor open_folder_at(int parent, const char* name, LinkRule links = LinkRule::refuse) {
  const int no_link = links == LinkRule::refuse ? O_NOFOLLOW : 0;
  return FileDescriptor(::openat(parent, name, O_RDONLY | O_DIRECTORY | no_link | O_CLOEXEC));
}

// How deep remove_tree_at() goes: the program's own temporary folders hold files only, and a
// folder nested deeper than this is left (and its parents with it) rather than use up descriptors.
constexpr int kDeepestTree = 8;

// Removes the folder `name` in the open folder `parent` with everything in it, never following a
// link; failures are ignored.
void remove_tree_at(int parent, const std::string& name, int depth) {
  {
    FileDescriptor folder = open_folder_at(parent, name.c_str());
    if (folder.get() < 0) return;
    for (const std::string& entry : names_at(folder.get(), [](std::string_view) { return true; })) {
      struct stat info {};
      if (::fstatat(folder.get(), entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (!S_ISDIR(info.st_mode)) {
        ::unlinkat(folder.get(), entry.c_str(), 0);
      } else if (depth < kDeepestTree) {
        remove_tree_at(folder.get(), entry, depth + 1);
      }
    }
  }
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

void remove_folder_tree_at(int parent, const std::string& name) { remove_tree_at(parent, name, 0); }

void remove_temporaries_at(int folder, const TemporaryName& is_ours) {
  // Names are gathered first: removing entries while the folder is read may skip others.
  for (const std::string& name : names_at(folder, is_ours)) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const bool own_file = S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    if (own_file || S_ISLNK(info.st_mode)) ::unlinkat(folder, name.c_str(), 0);
  }
}

void remove_temporaries_in(const std::filesystem::path& folder, const TemporaryName& is_ours) {
  FileDescriptor opened = open_folder_at(AT_FDCWD, folder.c_str());
  if (opened.get() >= 0) remove_temporaries_at(opened.get(), is_ours);
}

void remove_temporaries_below(const std::filesystem::path& folder, const TemporaryName& is_ours,
                              LinkRule folders) {
  FileDescriptor parent = open_folder_at(AT_FDCWD, folder.c_str(), folders);
  if (parent.get() < 0) return;
  for (const std::string& name : names_at(parent.get(), [](std::string_view) { return true; })) {
    FileDescriptor child = open_folder_at(parent.get(), name.c_str(), folders);
    if (child.get() >= 0) remove_temporaries_at(child.get(), is_ours);
  }
}

void remove_temporary_folders_in(const std::filesystem::path& folder,
                                 const TemporaryName& is_ours) {
  FileDescriptor opened = open_folder_at(AT_FDCWD, folder.c_str());
  if (opened.get() < 0) return;
  for (const std::string& name : names_at(opened.get(), is_ours)) {
    struct stat info {};
    if (::fstatat(opened.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(info.st_mode)) {
      ::unlinkat(opened.get(), name.c_str(), 0);
    } else if (S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()) {
      remove_tree_at(opened.get(), name, 0);
    }
  }
}

}  // namespace vellumark
