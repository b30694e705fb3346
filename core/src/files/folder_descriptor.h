#pragma once
// Folders held by their open descriptors. A path is looked up again at every step, so a folder on
// it that another process swaps for a link between a check and a write carries the write
// elsewhere; a descriptor keeps naming the folder that was opened. Writing below a folder the
// program does not own goes one level at a time from its descriptor, each level opened by its
// one name without following a link (files/file_ops.h writes files relative to such a folder).
// A folder's identity (device and inode numbers) stays with it when it is renamed.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"
#include "files/file_descriptor.h"
#include "files/regular_file.h"

namespace vellumark {

// The file system's numbers of one file or folder: they name it whatever it is called.
struct FileIdentity {
  dev_t device = 0;  // the file system it lies on
  ino_t inode = 0;   // the file within that file system
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the open file `fd`. Failure: the error number of fstat.
tl::expected<FileIdentity, int> identity_of(int fd);

// The identity of what `path` names now, links followed. Failure: the error number of stat.
tl::expected<FileIdentity, int> identity_of(const std::filesystem::path& path);

// The identity of what stands at `name` in the open folder `folder`, a link itself rather than
// what it leads to. Failure: the error number of fstatat.
tl::expected<FileIdentity, int> identity_at(int folder, const std::string& name);

// Opens the folder at `path` for use as a descriptor (never inherited by child programs). With
// LinkRule::refuse a link at the last name gives ELOOP; links on the way to it are followed.
// Failure: the error number (ENOTDIR when it is no folder, ENOENT when nothing is there).
tl::expected<FileDescriptor, int> open_folder(const std::filesystem::path& path, LinkRule links);

// What open_folder_at() does when nothing is at the name.
enum class MissingFolder {
  fail,    // ENOENT
  create,  // made with mode 0700, then opened
};

// Opens the folder `name` inside the open folder `parent`. `name` is one plain name (no slash,
// not "." or ".."; EINVAL otherwise). With LinkRule::refuse a link at that name is never followed
// (ELOOP); with LinkRule::follow a link there to a folder opens that folder, once, and the
// descriptor names it from then on (a link that leads nowhere gives ENOENT; MissingFolder::create
// makes nothing through it). Failure: the error number: ELOOP as said, ENOTDIR when a file is at
// the name, ENOENT when nothing is and `missing` is fail.
tl::expected<FileDescriptor, int> open_folder_at(int parent, const std::string& name,
                                                 MissingFolder missing,
                                                 LinkRule links = LinkRule::refuse);

// What is at `name` in the open folder `folder`, a link not followed: its type (the S_IFMT bits
// of st_mode), or nullopt when nothing is there. Failure: the error number of fstatat.
tl::expected<std::optional<mode_t>, int> entry_type_at(int folder, const std::string& name);

}  // namespace vellumark
