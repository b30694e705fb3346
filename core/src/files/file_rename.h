#pragma once
// Putting a finished file in place: one rename that a crash right after it does not undo. Shared
// by the atomic writes of storage and by downloads.

#include <filesystem>
#include <functional>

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

// Renames `from` to `to` only when nothing is at `to` (not even a dangling link), and flushes the
// folder as rename_file() does. Gives true when renamed, false when the name was taken (nothing
// renamed then). The check and the rename are one step where the file system offers it
// (RENAME_NOREPLACE); elsewhere the name is looked at just before the rename. Failure: the
// operating system's error text.
Result<bool> rename_without_replacing(const std::filesystem::path& from,
                                      const std::filesystem::path& to);

// The name of the `number`th candidate (from 1) for a file that must not replace another.
using CandidateName = std::function<std::filesystem::path(unsigned number)>;
// Whether the names that go with a candidate (files kept beside it under its name) are free too.
using CandidateFree = std::function<bool(const std::filesystem::path& candidate)>;

// Renames `from` to the first candidate that is free (and for which `also_free`, when given,
// holds), never replacing anything. Gives the name taken. Failure: the operating system's error
// text (EEXIST's when every one of a great many candidates is taken); `from` then stays where it
// was.
Result<std::filesystem::path> rename_to_free_name(const std::filesystem::path& from,
                                                  const CandidateName& candidate,
                                                  const CandidateFree& also_free = {});

}  // namespace vellumark
