#pragma once
// The package export's way into the folder the broker chose (`pick_export_folder`): the page
// names that folder by its id and the entries inside it by their names, never by a path, and the
// core writes only inside a folder granted in this run (app/folder_grants.h). Folder names are
// made safe as client folders' names are; file names must already be safe. Every entry is held
// inside the chosen folder: each folder below it is opened from its parent's descriptor by its
// name, a link at any name refused, and a file is written and renamed relative to its folder's
// descriptor, so a folder swapped for a link by another process cannot lead a write out.

#include "dispatch/command.h"

namespace vellumark {

// `export_folder_access` (`folderId`, `request`): the write permission of the folder, as the web
// platform names it: "granted" for a folder granted in this run; for the folder remembered from
// an earlier run "prompt" when only asked, and with `request` (the broker's click) "granted" once
// it is granted again, or "denied" when it is no longer an existing folder; "denied" for any
// other id.
Result<Reply> export_folder_access_command(AppContext& app, const CommandArgs& args);
// `export_folder_entry` (`folderId`, `path`: the names from the chosen folder down, 1 to 16,
// `directory`, `create`): finds the entry, a folder or a file, whose folders above it must
// exist; with `create` a missing folder is made (mode 0700), while a missing file is only made
// by its first write. Replies {name}: the entry's name as written on disk.
Result<Reply> export_folder_entry_command(AppContext& app, const CommandArgs& args);
// `write_export_file` (`folderId`, `path` as above ending in the file's name, `content`): writes
// the text as the file, beside it first and then renamed over it, so a reader never sees half a
// file. Replies null.
Result<Reply> write_export_file_command(AppContext& app, const CommandArgs& args);

}  // namespace vellumark
