#pragma once
// Removing what a killed write left behind: files under the program's own temporary names in the
// program's own folders. A write in progress is never among them as long as the caller runs the
// removal while no such write can run (the commands that write these files run one at a time on
// the command worker, where storage is opened).

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "files/regular_file.h"

namespace vellumark {

// Says whether a name is one of a writer's temporary names.
using TemporaryName = std::function<bool(std::string_view name)>;

// Removes the entries directly in the open folder `folder` whose names `is_ours` accepts: regular
// files of this user, and symbolic links, of which the link itself goes and what it points to is
// never touched. Folders and anything else stay. Failures are ignored: what cannot be removed now
// is tried again next time.
void remove_temporaries_at(int folder, const TemporaryName& is_ours);

// The same in the folder `folder`. A missing folder, or a link in its place, is left alone.
void remove_temporaries_in(const std::filesystem::path& folder, const TemporaryName& is_ours);

// The same in every folder directly inside `folder` (one per client). With LinkRule::refuse a
// link at `folder` or at a folder's name in it is never entered; with LinkRule::follow it is,
// for folders whose links are the broker's own arrangement (files/regular_file.h).
void remove_temporaries_below(const std::filesystem::path& folder, const TemporaryName& is_ours,
                              LinkRule folders = LinkRule::refuse);

// Removes the folder `name` in the open folder `parent` with everything in it, never following a
// link (a link inside is removed itself; what it points to is never touched). Failures are
// ignored.
void remove_folder_tree_at(int parent, const std::string& name);

// Removes the folders directly in `folder` whose names `is_ours` accepts, each with everything in
// it: folders of this user, each entered from its parent's descriptor and never through a link
// (a link inside is removed itself; what it points to is never touched). A symbolic link at an
// accepted name is removed itself; anything else at one stays. A missing folder, or a link in
// its place, is left alone. Failures are ignored: what cannot be removed now is tried again next
// time.
void remove_temporary_folders_in(const std::filesystem::path& folder, const TemporaryName& is_ours);

}  // namespace vellumark
