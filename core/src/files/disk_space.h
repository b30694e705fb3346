#pragma once
// How much of the disk files take and how much is left: a file the broker picks may be mostly
// holes (a sparse file reads as gigabytes of zeros and takes no disk), so what a copy of it costs
// is read from where its data lies, and checked against the room left before anything is copied.

#include <cstdint>
#include <filesystem>

#include "base/result.h"

namespace vellumark {

// The bytes of the first `limit` bytes of the regular file at `path` (links followed) that hold
// data on disk: holes are not counted. A file system that cannot tell counts all of them.
// Failure: the operating system's error text.
Result<std::uint64_t> data_bytes_within(const std::filesystem::path& path, std::uint64_t limit);

// The bytes this user may still write on the file system that holds `folder`. Failure: the
// operating system's error text.
Result<std::uint64_t> free_bytes_in(const std::filesystem::path& folder);

}  // namespace vellumark
