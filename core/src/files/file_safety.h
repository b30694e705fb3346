#pragma once
// Whether a file the program would run can be changed by someone else. A program shipped beside
// Vellumark is run with the broker's rights; if another user could write it, or any folder on
// the way to it, that user could make the broker run anything.

#include <filesystem>

namespace vellumark {

// True when no other user can change the file at `path` or put another in its place: it is a
// regular file, and it and every folder on the way to it, as written and with every link
// resolved, belong to root or to this user and cannot be written by their group or by others.
// A folder that others may write but whose sticky bit is set (such as /tmp) passes: there they
// cannot remove or rename what is not theirs. Anything that cannot be looked at counts as unsafe.
bool safe_from_other_users(const std::filesystem::path& path);

}  // namespace vellumark
