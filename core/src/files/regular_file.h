#pragma once
// The one way the program opens a file to read it: without blocking, so that a FIFO or a device
// put at the name can never hold the caller (and every command queued behind it), and only when
// the opened descriptor is a regular file. Reading a whole file into memory goes through a size
// cap on top of that.

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"
#include "files/file_descriptor.h"

namespace vellumark {

// A file opened for reading, with the size it had when it was opened.
struct OpenedFile {
  FileDescriptor descriptor;
  std::uint64_t size = 0;
};

// Whether a symbolic link at the last component of the name is followed.
enum class LinkRule {
  refuse,  // the program's own files: a link there was not put by the program
  follow,  // a file the user chose (a link on the desktop, a dropped shortcut)
};

// Opens `path` with O_NONBLOCK and O_CLOEXEC (and O_NOFOLLOW unless `links` is follow) and checks
// the opened descriptor: it must be a regular file. Gives the descriptor (back in blocking mode)
// and the file's size. Fails with an error number: the open's own (ENOENT, EACCES, ELOOP for a
// refused link, ...), EISDIR for a folder, EINVAL for any other kind of file (FIFO, device,
// socket).
tl::expected<OpenedFile, int> open_regular_file(const std::filesystem::path& path,
                                                LinkRule links = LinkRule::refuse);

// The same with `path` taken relative to the open folder `folder` (files/folder_descriptor.h).
tl::expected<OpenedFile, int> open_regular_file_at(int folder, const std::filesystem::path& path,
                                                   LinkRule links = LinkRule::refuse);

// The path that names the open descriptor `fd` in /proc: "/proc/self/fd/N". Opened by this
// process, or by a child program that keeps the descriptor at the same number
// (ProcessRequest::handed_descriptors), it opens the very file the descriptor holds, afresh (an
// offset of its own), whatever the file's own path names meanwhile and even once the file has
// been removed.
std::filesystem::path descriptor_path(int fd);

// The file that `fd` holds, opened afresh through descriptor_path() as open_regular_file() opens
// a file (that path is a link by nature and followed). Failure: as for open_regular_file().
tl::expected<OpenedFile, int> reopen_regular_file(int fd);

// The whole content of the regular file at `path` (opened as above, a link refused), at most
// `cap` bytes: a file that is longer when opened, or grows past the cap while it is read, fails
// with EFBIG. Failure: an error number, as for open_regular_file, or the read's own.
tl::expected<std::string, int> read_capped_file(const std::filesystem::path& path,
                                                std::uint64_t cap);

// The same with `path` taken relative to the open folder `folder`.
tl::expected<std::string, int> read_capped_file_at(int folder, const std::filesystem::path& path,
                                                   std::uint64_t cap);

// The first `size` bytes of the regular file at `path` (fewer when it is shorter), opened as
// above; a file that cannot be opened or read, or is no regular file, gives an empty text.
std::string read_file_head(const std::filesystem::path& path, std::size_t size,
                           LinkRule links = LinkRule::refuse);

// read_capped_file() with the failure as the operating system's text ("... (os error N)").
Result<std::string> read_own_file(const std::filesystem::path& path, std::uint64_t cap);

}  // namespace vellumark
