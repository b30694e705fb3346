#pragma once
// File-system steps shared by the database, the settings file, backups and the document store:
// private folders and streamed atomic copies and writes (temporary name, flush, rename). Every
// failure carries the operating system's error text (base/os_error.h); each rename into place is
// files/file_rename.h's.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "files/file_descriptor.h"
#include "files/regular_file.h"

namespace vellumark {

// Creates `folder` and every missing ancestor with mode 0700. An existing folder is left as it
// is. Fails with the operating system's error text (a non-folder in the way gives ENOTDIR).
Result<void> create_private_folders(const std::filesystem::path& folder);

// Creates an empty file at `path` with mode 0600 (whatever the umask) when nothing is there yet;
// anything already at that name, a link included, is left as it is. For files that others fill,
// such as a database that SQLite then opens: SQLite gives the files it keeps beside a database
// the database file's own mode. Failure: the operating system's error text.
Result<void> create_private_file_if_missing(const std::filesystem::path& path);

// Makes the existing folder `folder` mode 0700 when this user owns it and its group or others have
// any access to it. A private folder, or one of another user, is left as it is; nothing is
// created. A link at the name is followed only when `links` is LinkRule::follow. Failure: the
// operating system's error text (ENOTDIR's for something other than a folder at the name).
Result<void> make_folder_private(const std::filesystem::path& folder,
                                 LinkRule links = LinkRule::refuse);

// Receives each chunk of a streamed copy, in order, before it is written.
using ChunkObserver = std::function<void(std::span<const unsigned char>)>;

// open_regular_file() with links followed, the failure as the operating system's error text: a
// FIFO, device or folder at the name is refused at once instead of blocking the caller.
Result<OpenedFile> open_for_reading(const std::filesystem::path& path);

// Streams what is left of `source` into `destination`, made afresh (mode 0600, never through a
// link), flushed to disk and closed; `observer` (when given) sees every chunk. Gives the number
// of bytes copied. On failure the destination is removed and the operating system's error text
// is returned.
Result<std::uint64_t> copy_into_private_file(OpenedFile& source,
                                             const std::filesystem::path& destination,
                                             const ChunkObserver& observer = {});

// The same with `destination` taken relative to the open folder `folder`
// (files/folder_descriptor.h).
Result<std::uint64_t> copy_into_private_file_at(OpenedFile& source, int folder,
                                                const std::filesystem::path& destination,
                                                const ChunkObserver& observer = {});

// Opens the regular file at `path` for reading as open_regular_file() does: without blocking,
// a link at that name refused. Failure: the operating system's error text.
Result<FileDescriptor> open_refusing_link(const std::filesystem::path& path);

// Reads the open `file` from where it stands to its end in bounded chunks, handing every chunk to
// `observer`. Failure: the operating system's error text.
Result<void> read_chunks(const FileDescriptor& file, const ChunkObserver& observer);

// open_refusing_link(), then read_chunks() from the start to the end.
Result<void> read_file_chunks(const std::filesystem::path& path, const ChunkObserver& observer);

// The same with `path` taken relative to the open folder `folder`.
Result<void> read_file_chunks_at(int folder, const std::filesystem::path& path,
                                 const ChunkObserver& observer);

// Copies the regular file `source` (links followed) to `temporary` and renames that over `target`.
// The temporary file is made afresh with mode 0600 and never through a symbolic link: whatever is
// at its name is removed first, and the open refuses links. The data is streamed in bounded chunks,
// flushed to disk before the rename, and `observer` (when given) sees every chunk. On failure the
// temporary file is removed and the operating system's error text is returned; `target` is
// then unchanged.
Result<void> copy_file_atomically(const std::filesystem::path& source,
                                  const std::filesystem::path& temporary,
                                  const std::filesystem::path& target,
                                  const ChunkObserver& observer = {});

// The same with `temporary` and `target` taken relative to the open folder `folder`, so that
// every step stays in that folder whatever happens to the path that led to it.
Result<void> copy_file_atomically_at(const std::filesystem::path& source, int folder,
                                     const std::filesystem::path& temporary,
                                     const std::filesystem::path& target,
                                     const ChunkObserver& observer = {});

// Copies `source` to `destination` through a freshly made file (mode 0600, never through a
// link), flushed to disk, without renaming. On failure the destination is removed and the
// operating system's error text is returned.
Result<void> copy_file_private(const std::filesystem::path& source,
                               const std::filesystem::path& destination);

// copy_file_private() of the first `bytes` bytes of `source` only (all of it when it is
// shorter): what lies past them is never read. Holes of the source, and runs of zeros, stay holes
// in the copy, so that it takes no more of the disk than the data it holds.
Result<void> copy_file_head_private(const std::filesystem::path& source,
                                    const std::filesystem::path& destination, std::uint64_t bytes);

// The same from the open file `source` (named `source_name` in a failure), read at its offsets
// and left open: for a file that must not be closed meanwhile, such as a database held by
// SQLite's locks, which end for the whole process when any descriptor of the file is closed.
Result<void> copy_file_head_private(const OpenedFile& source,
                                    const std::filesystem::path& source_name,
                                    const std::filesystem::path& destination, std::uint64_t bytes);

// Receives one run of a file's data: the bytes from `begin` up to `end`.
using DataRunVisitor = std::function<Result<void>(std::uint64_t begin, std::uint64_t end)>;

// Hands `visit` each run of data among the first `limit` bytes of the open file `fd`, in order,
// the holes between them left out (SEEK_DATA, SEEK_HOLE); on a file system that cannot tell, the
// whole range is one run. The first failure, the visitor's or the operating system's, ends it.
Result<void> for_each_data_run(int fd, std::uint64_t limit, const DataRunVisitor& visit);

// Writes `bytes` to `temporary` (made afresh, 0600, no link followed), flushes it and renames it
// over `target`. On a failed write the temporary file is removed; on a failed rename it stays.
// Failure: the operating system's error text.
Result<void> write_file_atomically(const std::filesystem::path& temporary,
                                   const std::filesystem::path& target, std::string_view bytes);

// The same with both names taken relative to the open folder `folder` (files/folder_descriptor.h),
// so that every step (the removal of what is at the temporary name, its creation, the rename)
// stays in that folder whatever happens to the path that led to it.
Result<void> write_file_atomically_at(int folder, const std::filesystem::path& temporary,
                                      const std::filesystem::path& target, std::string_view bytes);

// True when `path` names a regular file (links followed); any error counts as false.
bool regular_file_exists(const std::filesystem::path& path);

}  // namespace vellumark
