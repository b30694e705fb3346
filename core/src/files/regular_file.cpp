/*
 * Opens files for reading in three steps: open without blocking, check the descriptor itself with
 * fstat, then restore blocking mode. Every path-based and folder-relative reader goes through
 * open_regular_file_at, and the readers below read only from the descriptor it returns.
 */
#include "files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/log_names.h"
#include "base/os_error.h"

namespace vellumark {

namespace fs = std::filesystem;

tl::expected<OpenedFile, int> open_regular_file(const fs::path& path, LinkRule links) {
  return open_regular_file_at(AT_FDCWD, path, links);
}

tl::expected<OpenedFile, int> open_regular_file_at(int folder, const fs::path& path,
                                                   LinkRule links) {
  // O_NONBLOCK matters at the open itself: opening a FIFO with no writer would otherwise wait.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  if (links == LinkRule::refuse) flags |= O_NOFOLLOW;
  FileDescriptor fd(::openat(folder, path.c_str(), flags));
  if (fd.get() < 0) return tl::unexpected(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return tl::unexpected(errno);
  // fstat judges the opened descriptor, not the name, so the checks hold for the very file that is
  // read, even if the name is changed meanwhile.
  if (S_ISDIR(info.st_mode)) return tl::unexpected(EISDIR);
  if (!S_ISREG(info.st_mode)) return tl::unexpected(EINVAL);
  // Reads of a regular file never wait anyway; the flag goes so that later reads look as usual.
  if (::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) {
    return tl::unexpected(errno);
  }
  return OpenedFile{std::move(fd), static_cast<std::uint64_t>(info.st_size)};
}

fs::path descriptor_path(int fd) { return fs::path("/proc/self/fd") / std::to_string(fd); }

tl::expected<OpenedFile, int> reopen_regular_file(int fd) {
  return open_regular_file(descriptor_path(fd), LinkRule::follow);
}

tl::expected<std::string, int> read_capped_file(const fs::path& path, std::uint64_t cap) {
  return read_capped_file_at(AT_FDCWD, path, cap);
}

tl::expected<std::string, int> read_capped_file_at(int folder, const fs::path& path,
                                                   std::uint64_t cap) {
  tl::expected<OpenedFile, int> opened = open_regular_file_at(folder, path);
  if (!opened) return tl::unexpected(opened.error());
  // A file already too long fails before any read: with cap 100 and size 150, EFBIG comes at once.
  if (opened->size > cap) return tl::unexpected(EFBIG);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(opened->size));
  char buffer[64 * 1024];
  for (;;) {
    ssize_t got = ::read(opened->descriptor.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return tl::unexpected(errno);
    if (got == 0) return bytes;
    // This catches growth after the open. With cap 100, a file opened at 90 bytes that yields 120
    // fails once the total would pass 100; exactly 100 bytes passes.
    if (bytes.size() + static_cast<std::uint64_t>(got) > cap) return tl::unexpected(EFBIG);
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

std::string read_file_head(const fs::path& path, std::size_t size, LinkRule links) {
  tl::expected<OpenedFile, int> opened = open_regular_file(path, links);
  if (!opened) return {};
  std::string head(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(opened->descriptor.get(), head.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    // A read error or the end of the file stops the loop. The text keeps only what was read, so a
    // 10-byte file asked for 64 gives 10 bytes.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  head.resize(got);
  return head;
}

Result<std::string> read_own_file(const fs::path& path, std::uint64_t cap) {
  tl::expected<std::string, int> bytes = read_capped_file(path, cap);
  if (!bytes) return fail(os_failure(bytes.error(), "read " + private_name(path)));
  return std::move(*bytes);
}

}  // namespace vellumark
