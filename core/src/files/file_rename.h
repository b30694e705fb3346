#pragma once
// Putting a finished file in place: one rename that a crash right after it does not undo. Shared
// by the atomic writes of storage and by downloads.

#include <filesystem>

#include "base/result.h"

namespace vellumark {

// Renames `from` over `to` (on the same file system) and flushes the folder that holds `to`, so
// the new name survives a crash; a folder that cannot be flushed is no failure. Fails with the
// operating system's error text (base/os_error.h), and then nothing was renamed.
Result<void> rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

// The same with both names taken relative to the open folder `folder` (AT_FDCWD: the current
// folder, or absolute paths), so that a folder swapped for a link meanwhile is never gone through.
Result<void> rename_file_at(int folder, const std::filesystem::path& from,
                            const std::filesystem::path& to);

}  // namespace vellumark
