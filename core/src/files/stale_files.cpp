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

FileDescriptor open_folder_at(int parent, const char* name) {
  return FileDescriptor(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace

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

void remove_temporaries_below(const std::filesystem::path& folder, const TemporaryName& is_ours) {
  FileDescriptor parent = open_folder_at(AT_FDCWD, folder.c_str());
  if (parent.get() < 0) return;
  for (const std::string& name : names_at(parent.get(), [](std::string_view) { return true; })) {
    FileDescriptor child = open_folder_at(parent.get(), name.c_str());
    if (child.get() >= 0) remove_temporaries_at(child.get(), is_ours);
  }
}

}  // namespace vellumark
