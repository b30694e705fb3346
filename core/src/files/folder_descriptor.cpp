#include "files/folder_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace vellumark {

namespace fs = std::filesystem;

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

FileIdentity identity_from(const struct stat& info) { return {info.st_dev, info.st_ino}; }

bool plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Opens the folder `name` relative to `base` (or AT_FDCWD), a link at its last name refused.
// Linux answers a link opened with O_DIRECTORY | O_NOFOLLOW with ENOTDIR, as it answers a file,
// and a look at the name afterwards could meet something else put there meanwhile; so the name is
// first opened as a mere handle on what is there (O_PATH, never a link's target), whose kind is
// then certain, and the folder is opened through that handle.
tl::expected<FileDescriptor, int> open_folder_refusing_link(int base, const char* name) {
  FileDescriptor handle(::openat(base, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (handle.get() < 0) return tl::unexpected(errno);
  struct stat info {};
  if (::fstat(handle.get(), &info) != 0) return tl::unexpected(errno);
  if (S_ISLNK(info.st_mode)) return tl::unexpected(ELOOP);
  if (!S_ISDIR(info.st_mode)) return tl::unexpected(ENOTDIR);
  FileDescriptor fd(::openat(handle.get(), ".", kFolderFlags));
  if (fd.get() < 0) return tl::unexpected(errno);
  return fd;
}

}  // namespace

tl::expected<FileIdentity, int> identity_of(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return tl::unexpected(errno);
  return identity_from(info);
}

tl::expected<FileIdentity, int> identity_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return tl::unexpected(errno);
  return identity_from(info);
}

tl::expected<FileIdentity, int> identity_at(int folder, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return tl::unexpected(errno);
  return identity_from(info);
}

tl::expected<FileDescriptor, int> open_folder(const fs::path& path, LinkRule links) {
  if (links == LinkRule::refuse) return open_folder_refusing_link(AT_FDCWD, path.c_str());
  FileDescriptor fd(::open(path.c_str(), kFolderFlags));
  if (fd.get() < 0) return tl::unexpected(errno);
  return fd;
}

tl::expected<FileDescriptor, int> open_folder_at(int parent, const std::string& name,
                                                 MissingFolder missing, LinkRule links) {
  if (!plain_name(name)) return tl::unexpected(EINVAL);
  // mkdirat makes nothing through a link at the name (EEXIST), and the open below refuses it or
  // opens what it leads to.
  if (missing == MissingFolder::create && ::mkdirat(parent, name.c_str(), 0700) != 0 &&
      errno != EEXIST) {
    return tl::unexpected(errno);
  }
  if (links == LinkRule::refuse) return open_folder_refusing_link(parent, name.c_str());
  FileDescriptor fd(::openat(parent, name.c_str(), kFolderFlags));
  if (fd.get() < 0) return tl::unexpected(errno);
  return fd;
}

tl::expected<std::optional<mode_t>, int> entry_type_at(int folder, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return std::optional<mode_t>(info.st_mode & S_IFMT);
  }
  if (errno == ENOENT) return std::optional<mode_t>();
  return tl::unexpected(errno);
}

}  // namespace vellumark
