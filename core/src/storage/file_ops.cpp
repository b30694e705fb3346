/*
 * Copies and writes files so that a target ends up with either its old content or the whole new
 * content. Each write goes into a fresh file of mode 0600 that is opened without following links.
 * The data is streamed in chunks, flushed with fsync and closed with its close error checked, then
 * renamed over the target, and the target's folder is flushed after that. A failure before the
 * rename removes the partly written file.
 */
#include "storage/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/os_error.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// Each stream allocates one buffer of this size, and a file of any length passes through it chunk
// by chunk.
constexpr std::size_t kChunkSize = 256 * 1024;

// Closes a file descriptor on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and reports the error of close(2), which can carry a delayed write failure.
  int close_now() {
    int rc = ::close(fd_);
    fd_ = -1;
    // The descriptor is set to -1 even when close fails, so the destructor never closes the same
    // number a second time.
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

tl::unexpected<std::string> os_fail(int error_number) { return fail(os_error_text(error_number)); }

// Removes whatever is at `path` (a link itself, never its target) and makes a new file there,
// mode 0600, refusing to go through a link planted in between.
Result<int> create_fresh_file(const fs::path& path) {
  // O_EXCL refuses any existing entry, so whatever is there is removed first; ENOENT only means
  // nothing was there. A link made between the unlink and the open makes the open fail with EEXIST
  // instead of being followed.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return os_fail(errno);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return os_fail(errno);
  return fd;
}

Result<void> write_all(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    // write may take fewer bytes than asked, so the loop advances by what it took; EINTR retries
    // the same bytes.
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_fail(errno);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

// Streams `source` into the open descriptor `out`, then flushes and closes it.
Result<void> stream_into(const fs::path& source, FileDescriptor& out,
                         const ChunkObserver& observer) {
  FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return os_fail(errno);
  std::vector<unsigned char> buffer(kChunkSize);
  for (;;) {
    ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return os_fail(errno);
    }
    if (got == 0) break;
    auto size = static_cast<std::size_t>(got);
    // The observer sees each chunk before it is written, so it has already seen a chunk whose
    // write then fails.
    if (observer) observer(std::span<const unsigned char>(buffer.data(), size));
    if (auto ok = write_all(out.get(), buffer.data(), size); !ok) return ok;
  }
  // The data reaches the disk before a caller renames the file into place.
  if (::fsync(out.get()) != 0) return os_fail(errno);
  if (int err = out.close_now(); err != 0) return os_fail(err);
  return {};
}

Result<void> copy_into_fresh_file(const fs::path& source, const fs::path& destination,
                                  const ChunkObserver& observer) {
  auto fd = create_fresh_file(destination);
  if (!fd) return fail(fd.error());
  FileDescriptor out(*fd);
  if (auto ok = stream_into(source, out, observer); !ok) {
    ::unlink(destination.c_str());
    return ok;
  }
  return {};
}

// Makes a finished rename survive a crash; a folder that cannot be flushed is no failure.
void flush_folder_of(const fs::path& file) {
  // A bare file name has no parent, so the current folder is flushed.
  fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Result<void> create_private_folders(const fs::path& folder) {
  fs::path partial;
  for (const fs::path& part : folder) {
    partial /= part;
    if (partial == partial.root_path()) continue;
    // Only folders made here get mode 0700 (narrowed further by the umask); existing folders keep
    // their mode.
    if (::mkdir(partial.c_str(), 0700) == 0) continue;
    int err = errno;
    if (err != EEXIST) return os_fail(err);
    struct stat info {};
    if (::stat(partial.c_str(), &info) != 0) return os_fail(errno);
    // stat follows links, so a link that leads to a folder counts as a folder.
    if (!S_ISDIR(info.st_mode)) return os_fail(ENOTDIR);
  }
  return {};
}

Result<void> copy_file_atomically(const fs::path& source, const fs::path& temporary,
                                  const fs::path& target, const ChunkObserver& observer) {
  if (auto copied = copy_into_fresh_file(source, temporary, observer); !copied) return copied;
  // When the rename fails, the target keeps its old content and the finished temporary copy is
  // removed.
  if (auto moved = rename_file(temporary, target); !moved) {
    ::unlink(temporary.c_str());
    return moved;
  }
  return {};
}

Result<void> copy_file_private(const fs::path& source, const fs::path& destination) {
  return copy_into_fresh_file(source, destination, {});
}

Result<void> write_file_atomically(const fs::path& temporary, const fs::path& target,
                                   std::string_view bytes) {
  auto fd = create_fresh_file(temporary);
  if (!fd) return fail(fd.error());
  FileDescriptor out(*fd);
  auto written =
      write_all(out.get(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // Each step runs only after the one before it succeeded, so `written` keeps the first error.
  if (written && ::fsync(out.get()) != 0) written = os_fail(errno);
  if (written) {
    if (int err = out.close_now(); err != 0) written = os_fail(err);
  }
  if (!written) {
    ::unlink(temporary.c_str());
    return written;
  }
  return rename_file(temporary, target);
}

Result<void> rename_file(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return os_fail(errno);
  flush_folder_of(to);
  return {};
}

bool regular_file_exists(const fs::path& path) {
  struct stat info {};
  // stat follows links, so a link that leads to a regular file counts as one.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace vellumark
