/*
 * Carries out file steps on raw descriptors: opens that refuse links or non-regular files,
 * streamed copies through one bounded buffer, hole-keeping copies of a file's head, private
 * folders, and writes to a temporary name followed by a rename. Streamed copies flow from
 * for_each_chunk through stream_into into a file that create_fresh_file_at made. Hole-keeping
 * copies go from for_each_data_run through copy_keeping_holes instead. Each copy or write ends
 * with fsync and a checked close before it counts, and a failed one unlinks what it made. The *_at
 * variants take an open folder descriptor, and the plain ones pass AT_FDCWD.
 */
#include "files/file_ops.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "base/log_names.h"
#include "base/os_error.h"
#include "files/file_rename.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// Bounds the memory of each copy whatever the file's size: a 1 MiB file is read in four chunks.
constexpr std::size_t kChunkSize = 256 * 1024;

tl::unexpected<Failure> os_fail(int error_number, std::string_view step) {
  return fail(os_failure(error_number, step));
}

// The step reads as the action followed by the path as private_name renders it, such as "open" and
// the name.
tl::unexpected<Failure> os_fail(int error_number, std::string_view action, const fs::path& path) {
  return os_fail(error_number, fmt::format("{} {}", action, private_name(path)));
}

// Removes whatever is at `path` (a link itself, never its target) and makes a new file there,
// mode 0600, refusing to go through a link planted in between. `path` is relative to the open
// folder `folder` (or AT_FDCWD).
Result<int> create_fresh_file_at(int folder, const fs::path& path) {
  // Flags 0 remove a symbolic link itself, never what it points to; ENOENT only means nothing was
  // there.
  if (::unlinkat(folder, path.c_str(), 0) != 0 && errno != ENOENT) {
    return os_fail(errno, "remove", path);
  }
  // O_EXCL makes the open fail on anything that reappeared at the name after the removal, a link
  // included, instead of writing through it.
  int fd =
      ::openat(folder, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return os_fail(errno, "create", path);
  return fd;
}

// open_refusing_link() with `path` relative to the open folder `folder` (or AT_FDCWD).
Result<FileDescriptor> open_refusing_link_at(int folder, const fs::path& path) {
  // open_regular_file_at gives a bare error number, turned here into error text with the path.
  tl::expected<OpenedFile, int> opened = open_regular_file_at(folder, path);
  if (!opened) return os_fail(opened.error(), "open", path);
  return std::move(opened->descriptor);
}

// write may take fewer bytes than asked: with 300 KiB pending and 200 KiB written, the loop writes
// the remaining 100 KiB; EINTR is retried.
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
  // One buffer serves every chunk of the call.
  std::vector<unsigned char> buffer(kChunkSize);
  while (limit > 0) {
    // Never asks past the limit: with a 300 KiB limit it reads 256 KiB, then 44 KiB, then stops
    // without reading further.
    ssize_t got = ::read(in, buffer.data(), std::min<std::uint64_t>(buffer.size(), limit));
    if (got < 0) {
      if (errno == EINTR) continue;
      return os_fail(errno, "read");
    }
    // A read of zero bytes is the end of the file.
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
  // The observer sees each chunk before its write, so it also sees a chunk whose write then fails.
  auto copy_chunk = [&](std::span<const unsigned char> chunk) -> Result<void> {
    if (observer) observer(chunk);
    copied += chunk.size();
    return write_all(out.get(), chunk.data(), chunk.size());
  };
  if (auto ok = for_each_chunk(in, copy_chunk, limit); !ok) return fail(ok.error());
  // fsync before the close, so that a failed write-back surfaces here rather than after the caller
  // trusts the file.
  if (::fsync(out.get()) != 0) return os_fail(errno, "flush to disk");
  // close can report a delayed write failure, so its error number counts as a failed copy.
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
  // Owning the descriptor closes it on every early return.
  FileDescriptor out(*fd);
  auto copied = stream_into(source.descriptor.get(), out, observer, limit);
  // The partly written destination is removed so that no truncated copy stays behind.
  if (!copied) {
    ::unlinkat(folder, destination.c_str(), 0);
    return fail(copied.error().within("copy into " + private_name(destination)));
  }
  return copied;
}

// Compares the chunk with itself shifted by one byte: when the first byte is zero and each byte
// equals the next, all are zero. [0,0,0] passes; [0,0,5] fails on the last pair. An empty chunk
// counts as zero.
bool all_zero(std::span<const unsigned char> bytes) {
  return bytes.empty() ||
         (bytes[0] == 0 && std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) == 0);
}

// pwrite writes at an absolute offset and leaves the file position alone; offset advances with
// each partial write.
Result<void> write_all_at(int fd, std::span<const unsigned char> bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_fail(errno, "write");
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
    offset += static_cast<std::uint64_t>(written);
  }
  return {};
}

// Copies the first `limit` bytes of `in` (fewer when it ends sooner) into `out` at the same
// places, writing only the chunks that hold something other than zeros, and gives `out` the
// length copied: a hole or a run of zeros of `in` is a hole of `out`. Then flushes and closes
// `out`.
Result<void> copy_keeping_holes(int in, std::uint64_t limit, FileDescriptor& out) {
  std::vector<unsigned char> buffer(kChunkSize);
  // pread reads at offsets, so the position of `in` is never moved.
  auto copy_run = [&](std::uint64_t begin, std::uint64_t end) -> Result<void> {
    for (std::uint64_t at = begin; at < end;) {
      ssize_t got = ::pread(in, buffer.data(), std::min<std::uint64_t>(buffer.size(), end - at),
                            static_cast<off_t>(at));
      if (got < 0) {
        if (errno == EINTR) continue;
        return os_fail(errno, "read");
      }
      if (got == 0) return {};  // the file ended sooner than it said
      const std::span<const unsigned char> chunk(buffer.data(), static_cast<std::size_t>(got));
      // A chunk of zeros is skipped and becomes a hole once the length is set below; for example,
      // 256 KiB of zeros at 1 MiB is never written.
      if (!all_zero(chunk)) {
        if (auto written = write_all_at(out.get(), chunk, at); !written) return written;
      }
      at += chunk.size();
    }
    return {};
  };
  struct stat info {};
  if (::fstat(in, &info) != 0) return os_fail(errno, "look at the source");
  // A 10 MiB limit on a 3 MiB file gives 3 MiB; a 1 MiB limit on it gives 1 MiB.
  const std::uint64_t end =
      std::min<std::uint64_t>(limit, static_cast<std::uint64_t>(info.st_size));
  // Only the data runs are read; holes inside `end` are never read and stay holes.
  if (auto copied = for_each_data_run(in, end, copy_run); !copied) return copied;
  // The length makes the holes that no write reached, the one at the end included.
  if (::ftruncate(out.get(), static_cast<off_t>(end)) != 0) return os_fail(errno, "set the size");
  if (::fsync(out.get()) != 0) return os_fail(errno, "flush to disk");
  if (int err = out.close_now(); err != 0) return os_fail(err, "close");
  return {};
}

// Copies the file at `source` (links followed) into `destination`, relative to the open folder
// `folder`, as copy_into_private_file_at() does.
Result<void> copy_into_fresh_file(const fs::path& source, int folder, const fs::path& destination,
                                  const ChunkObserver& observer) {
  // Links are followed for the source; the count of bytes copied is dropped.
  auto opened = open_for_reading(source);
  if (!opened) return fail(opened.error());
  auto copied = copy_head_into_private_file(*opened, folder, destination, observer, kWholeFile);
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
  // AT_FDCWD takes a relative destination from the working folder and an absolute one as it
  // stands.
  return copy_into_private_file_at(source, AT_FDCWD, destination, observer);
}

Result<std::uint64_t> copy_into_private_file_at(OpenedFile& source, int folder,
                                                const fs::path& destination,
                                                const ChunkObserver& observer) {
  // kWholeFile copies from the source's current position until it ends.
  return copy_head_into_private_file(source, folder, destination, observer, kWholeFile);
}

Result<FileDescriptor> open_refusing_link(const fs::path& path) {
  return open_refusing_link_at(AT_FDCWD, path);
}

// The observer cannot fail, so only a read error ends this early.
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
  // The read error is wrapped with the file's name so the caller can tell which file failed.
  if (auto read = read_chunks(*in, observer); !read) {
    return fail(read.error().within(private_name(path)));
  }
  return {};
}

// Builds the path one part at a time: "/a/b" tries "/a", then "/a/b"; the root is skipped.
Result<void> create_private_folders(const fs::path& folder) {
  fs::path partial;
  for (const fs::path& part : folder) {
    partial /= part;
    if (partial == partial.root_path()) continue;
    if (::mkdir(partial.c_str(), 0700) == 0) continue;
    int err = errno;
    // EEXIST is tolerated only after the check below shows a folder; the existing folder's mode is
    // left untouched.
    if (err != EEXIST) return os_fail(err, "create folder", partial);
    struct stat info {};
    // stat follows links, so a link to a folder counts as a folder.
    if (::stat(partial.c_str(), &info) != 0) return os_fail(errno, "look at", partial);
    // A regular file in the way gives ENOTDIR.
    if (!S_ISDIR(info.st_mode)) return os_fail(ENOTDIR, "create folder", partial);
  }
  return {};
}

Result<void> make_folder_private(const fs::path& folder, LinkRule links) {
  // O_DIRECTORY makes a non-folder fail; O_NOFOLLOW makes a link fail, with ELOOP.
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (links == LinkRule::refuse ? O_NOFOLLOW : 0);
  FileDescriptor fd(::open(folder.c_str(), flags));
  // ELOOP from a refused link is reported as ENOTDIR.
  if (fd.get() < 0) return os_fail(errno == ELOOP ? ENOTDIR : errno, "open folder", folder);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return os_fail(errno, "look at", folder);
  // With mode 0755, 0755 & 077 is 055, so it is changed to 0700; a mode of 0700 gives 0 and is
  // left. A folder of another user is skipped.
  if (info.st_uid != ::geteuid() || (info.st_mode & 077) == 0) return {};
  // fchmod acts on the opened descriptor, so the folder checked above is the one changed.
  if (::fchmod(fd.get(), 0700) != 0) return os_fail(errno, "make private", folder);
  return {};
}

Result<void> create_private_file_if_missing(const fs::path& path) {
  FileDescriptor fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  // EEXIST, from a file or a link at the name, is not a failure; the descriptor closes on return.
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
  // When the rename fails, the temporary copy is removed so that nothing is left behind.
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
  auto opened = open_for_reading(source);
  if (!opened) return fail(opened.error());
  // The opened source closes when this returns.
  return copy_file_head_private(*opened, source, destination, bytes);
}

Result<void> copy_file_head_private(const OpenedFile& source, const fs::path& source_name,
                                    const fs::path& destination, std::uint64_t bytes) {
  auto fd = create_fresh_file_at(AT_FDCWD, destination);
  if (!fd) return fail(fd.error());
  FileDescriptor out(*fd);
  // The copy reads by offset, so the source's position and its open state are left as they were.
  if (auto copied = copy_keeping_holes(source.descriptor.get(), bytes, out); !copied) {
    ::unlink(destination.c_str());
    return fail(copied.error().within(
        fmt::format("copy {} into {}", private_name(source_name), private_name(destination))));
  }
  return {};
}

Result<void> for_each_data_run(int fd, std::uint64_t limit, const DataRunVisitor& visit) {
  for (std::uint64_t at = 0; at < limit;) {
    // SEEK_DATA from `at` finds where the next data starts; SEEK_HOLE from there finds where that
    // run ends, and the end of the file counts as a hole. With data at 0–1 MiB and 3–4 MiB and a
    // limit of 3.5 MiB, the visits are (0, 1 MiB) and then (3 MiB, 3.5 MiB).
    off_t data = ::lseek(fd, static_cast<off_t>(at), SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) return {};  // nothing but a hole from here on
      // EINVAL is the one other error tolerated; every other error number fails.
      if (errno != EINVAL) return os_fail(errno, "look for data");
      // The rest of the range is handed over as one run.
      return visit(at, limit);  // a file system that keeps no holes
    }
    off_t hole = ::lseek(fd, data, SEEK_HOLE);
    if (hole < 0) return os_fail(errno, "look for a hole");
    const std::uint64_t begin = static_cast<std::uint64_t>(data);
    // The next data begins past the range, so nothing more is visited.
    if (begin >= limit) return {};
    const std::uint64_t end = std::min<std::uint64_t>(static_cast<std::uint64_t>(hole), limit);
    if (end <= begin) return {};  // the file shrank meanwhile
    if (auto visited = visit(begin, end); !visited) return visited;
    at = end;
  }
  return {};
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
  // fsync only after a successful write, so the first failure is the one reported.
  if (written && ::fsync(out.get()) != 0) written = os_fail(errno, "flush to disk");
  if (written) {
    // Closed explicitly only when everything before succeeded; otherwise the destructor closes it.
    if (int err = out.close_now(); err != 0) written = os_fail(err, "close");
  }
  if (!written) {
    ::unlinkat(folder, temporary.c_str(), 0);
    // The error is wrapped with the temporary name, the file whose write failed.
    return fail(written.error().within(private_name(temporary)));
  }
  return rename_file_at(folder, temporary, target);
}

bool regular_file_exists(const fs::path& path) {
  struct stat info {};
  // stat follows links, so a link to a regular file counts; a missing file or any other stat error
  // gives false.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace vellumark
