#pragma once
// A bank's cached original form: the folder `original` beside its pack, holding the form and the
// hidden marker that names the shelf file it came from. Replacing the form never leaves the
// folder without a readable form for longer than one rename.

#include <filesystem>
#include <string_view>

#include "bankpack/envelope.h"
#include "base/result.h"

namespace vellumark {

// True when `folder`'s marker, trimmed of white space, is exactly `shelf_name` and the folder
// holds a visible regular file. A marker or folder that cannot be read means "not current".
bool original_is_current(const std::filesystem::path& folder, std::string_view shelf_name);

// Puts `form` into `folder` (made with its missing parents, mode 0700) and records `shelf_name`
// in its marker. In this order, so that an interruption never loses the last good form: the form
// is written under a hidden temporary name, flushed and renamed into place; then every other
// regular file of the folder is removed (the old form, stray files and the old marker; files
// that cannot be removed are passed over); then the marker is written the same way. The folder
// and the bank folder above it must be real folders, not links, since files are removed there.
// Failure: the operating system's error text; what was done before it stays.
Result<void> store_original(const std::filesystem::path& folder, const OriginalForm& form,
                            std::string_view shelf_name);

}  // namespace vellumark
