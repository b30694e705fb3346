#include "files/file_ops.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

#include "base/log_names.h"
#include "base/os_error.h"
#include "files/file_rename.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunkSize = 256 * 1024;

tl::unexpected<Failure> os_fail(int error_number, std::string_view step) {
  return fail(os_failure(error_number, step));
}

tl::unexpected<Failure> os_fail(int error_number, std::string_view action, const fs::path& path) {
  return os_fail(error_number, fmt::format("{} {}", action, private_name(path)));
}

// Removes whatever is at `path` (a link itself, never its target) and makes a new file there,
// mode 0600, refusing to go through a link planted in between. `path` is relative to the open
// folder `folder` (or AT_FDCWD).
Result<int> create_fresh_file_at(int folder, const fs::path& path) {
  if (::unlinkat(folder, path.c_str(), 0) != 0 && errno != ENOENT) {
    return os_fail(errno, "remove", path);
  }
  int fd =
      ::openat(folder, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return os_fail(errno, "create", path);
  return fd;
}

// open_refusing_link() with `path` relative to the open folder `folder` (or AT_FDCWD).
Result<FileDescriptor> open_refusing_link_at(int folder, const fs::path& path) {
  tl::expected<OpenedFile, int> opened = open_regular_file_at(folder, path);
  if (!opened) return os_fail(opened.error(), "open", path);
  return std::move(opened->descriptor);
}

Result<void> write_all(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_fail(errno, "write");
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

// Everything of a file from where it stands.
constexpr std::uint64_t kWholeFile = std::numeric_limits<std::uint64_t>::max();

// Reads `in` from where it stands to its end, or until `limit` bytes were read, in bounded
// chunks, handing each to `consume`; the first failure, of the read or of `consume`, ends it.
Result<void> for_each_chunk(
    int in, const std::function<Result<void>(std::span<const unsigned char>)>& consume,
    std::uint64_t limit = kWholeFile) {
  std::vector<unsigned char> buffer(kChunkSize);
  while (limit > 0) {
    ssize_t got = ::read(in, buffer.data(), std::min<std::uint64_t>(buffer.size(), limit));
    if (got < 0) {
      if (errno == EINTR) continue;
      return os_fail(errno, "read");
    }
    if (got == 0) return {};
    limit -= static_cast<std::uint64_t>(got);
    if (auto ok = consume({buffer.data(), static_cast<std::size_t>(got)}); !ok) return ok;
  }
  return {};
}

// Streams the rest of `in`, at most `limit` bytes of it, into the open descriptor `out`, then
// flushes and closes `out`. Gives the number of bytes copied.
Result<std::uint64_t> stream_into(int in, FileDescriptor& out, const ChunkObserver& observer,
                                  std::uint64_t limit = kWholeFile) {
  std::uint64_t copied = 0;
  auto copy_chunk = [&](std::span<const unsigned char> chunk) -> Result<void> {
    if (observer) observer(chunk);
    copied += chunk.size();
    return write_all(out.get(), chunk.data(), chunk.size());
  };
  if (auto ok = for_each_chunk(in, copy_chunk, limit); !ok) return fail(ok.error());
  if (::fsync(out.get()) != 0) return os_fail(errno, "flush to disk");
  if (int err = out.close_now(); err != 0) return os_fail(err, "close");
  return copied;
}

// copy_into_private_file_at() of at most `limit` bytes.
Result<std::uint64_t> copy_head_into_private_file(OpenedFile& source, int folder,
                                                  const fs::path& destination,
                                                  const ChunkObserver& observer,
                                                  std::uint64_t limit) {
  auto fd = create_fresh_file_at(folder, destination);
  if (!fd) return fail(fd.error());
  FileDescriptor out(*fd);
  auto copied = stream_into(source.descriptor.get(), out, observer, limit);
  if (!copied) {
    ::unlinkat(folder, destination.c_str(), 0);
    return fail(copied.error().within("copy into " + private_name(destination)));
  }
  return copied;
}

// Copies at most `limit` bytes of the file at `source` (links followed) into `destination`,
// relative to the open folder `folder`, as copy_into_private_file_at() does.
Result<void> copy_into_fresh_file(const fs::path& source, int folder, const fs::path& destination,
                                  const ChunkObserver& observer, std::uint64_t limit = kWholeFile) {
  auto opened = open_for_reading(source);
  if (!opened) return fail(opened.error());
  auto copied = copy_head_into_private_file(*opened, folder, destination, observer, limit);
  if (!copied) return fail(copied.error());
  return {};
}

}  // namespace

Result<OpenedFile> open_for_reading(const fs::path& path) {
  tl::expected<OpenedFile, int> opened = open_regular_file(path, LinkRule::follow);
  if (!opened) return os_fail(opened.error(), "open", path);
  return std::move(*opened);
}

Result<std::uint64_t> copy_into_private_file(OpenedFile& source, const fs::path& destination,
                                             const ChunkObserver& observer) {
  return copy_into_private_file_at(source, AT_FDCWD, destination, observer);
}

Result<std::uint64_t> copy_into_private_file_at(OpenedFile& source, int folder,
                                                const fs::path& destination,
                                                const ChunkObserver& observer) {
  return copy_head_into_private_file(source, folder, destination, observer, kWholeFile);
}

Result<FileDescriptor> open_refusing_link(const fs::path& path) {
  return open_refusing_link_at(AT_FDCWD, path);
}

Result<void> read_chunks(const FileDescriptor& file, const ChunkObserver& observer) {
  return for_each_chunk(file.get(), [&](std::span<const unsigned char> chunk) -> Result<void> {
    observer(chunk);
    return {};
  });
}

Result<void> read_file_chunks(const fs::path& path, const ChunkObserver& observer) {
  return read_file_chunks_at(AT_FDCWD, path, observer);
}

Result<void> read_file_chunks_at(int folder, const fs::path& path, const ChunkObserver& observer) {
  Result<FileDescriptor> in = open_refusing_link_at(folder, path);
  if (!in) return fail(in.error());
  if (auto read = read_chunks(*in, observer); !read) {
    return fail(read.error().within(private_name(path)));
  }
  return {};
}

Result<void> create_private_folders(const fs::path& folder) {
  fs::path partial;
  for (const fs::path& part : folder) {
    partial /= part;
    if (partial == partial.root_path()) continue;
    if (::mkdir(partial.c_str(), 0700) == 0) continue;
    int err = errno;
    if (err != EEXIST) return os_fail(err, "create folder", partial);
    struct stat info {};
    if (::stat(partial.c_str(), &info) != 0) return os_fail(errno, "look at", partial);
    if (!S_ISDIR(info.st_mode)) return os_fail(ENOTDIR, "create folder", partial);
  }
  return {};
}

Result<void> make_folder_private(const fs::path& folder, LinkRule links) {
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (links == LinkRule::refuse ? O_NOFOLLOW : 0);
  FileDescriptor fd(::open(folder.c_str(), flags));
  if (fd.get() < 0) return os_fail(errno == ELOOP ? ENOTDIR : errno, "open folder", folder);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return os_fail(errno, "look at", folder);
  if (info.st_uid != ::geteuid() || (info.st_mode & 077) == 0) return {};
  if (::fchmod(fd.get(), 0700) != 0) return os_fail(errno, "make private", folder);
  return {};
}

Result<void> create_private_file_if_missing(const fs::path& path) {
  FileDescriptor fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0 && errno != EEXIST) return os_fail(errno, "create", path);
  return {};
}

Result<void> copy_file_atomically(const fs::path& source, const fs::path& temporary,
                                  const fs::path& target, const ChunkObserver& observer) {
  return copy_file_atomically_at(source, AT_FDCWD, temporary, target, observer);
}

Result<void> copy_file_atomically_at(const fs::path& source, int folder, const fs::path& temporary,
                                     const fs::path& target, const ChunkObserver& observer) {
  if (auto copied = copy_into_fresh_file(source, folder, temporary, observer); !copied) {
    return copied;
  }
  if (auto moved = rename_file_at(folder, temporary, target); !moved) {
    ::unlinkat(folder, temporary.c_str(), 0);
    return moved;
  }
  return {};
}

Result<void> copy_file_private(const fs::path& source, const fs::path& destination) {
  return copy_into_fresh_file(source, AT_FDCWD, destination, {});
}

Result<void> copy_file_head_private(const fs::path& source, const fs::path& destination,
                                    std::uint64_t bytes) {
  return copy_into_fresh_file(source, AT_FDCWD, destination, {}, bytes);
}

Result<void> write_file_atomically(const fs::path& temporary, const fs::path& target,
                                   std::string_view bytes) {
  return write_file_atomically_at(AT_FDCWD, temporary, target, bytes);
}

Result<void> write_file_atomically_at(int folder, const fs::path& temporary, const fs::path& target,
                                      std::string_view bytes) {
  auto fd = create_fresh_file_at(folder, temporary);
  if (!fd) return fail(fd.error());
  FileDescriptor out(*fd);
  auto written =
      write_all(out.get(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  if (written && ::fsync(out.get()) != 0) written = os_fail(errno, "flush to disk");
  if (written) {
    if (int err = out.close_now(); err != 0) written = os_fail(err, "close");
  }
  if (!written) {
    ::unlinkat(folder, temporary.c_str(), 0);
    return fail(written.error().within(private_name(temporary)));
  }
  return rename_file_at(folder, temporary, target);
}

bool regular_file_exists(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace vellumark
