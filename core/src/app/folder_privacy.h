#pragma once
// The program's own folders kept private: they hold clients' data, which no other user of the
// computer may read.

#include <sys/types.h>

#include "app/app_folders.h"

namespace vellumark {

// Makes every file and folder this process creates from now on, and every program it starts,
// private to the user (the file-creation mask gains 077), so that nothing the program writes is
// ever open to others, not even for a moment: above all the web view's storage, which WebKit's
// own processes write with the mask they were started with. Call once, before any thread is
// started. Gives the mask the process had: the user's own, which the programs started for the
// broker (a file manager, a PDF viewer) keep.
mode_t make_new_files_private();

// Makes the program's folders 0700 where they are found looser (made by an older release, copied
// in by hand, restored from elsewhere): the application-data folder and the local-data folder,
// followed when they are links, and every folder directly inside them, never through a link.
// Everything else the program keeps lies inside these, out of other users' reach once they are
// private. A missing folder is left for its first use, which makes it 0700. Never fails: a folder
// that cannot be changed is named on the standard error stream.
void keep_program_folders_private(const AppFolders& folders);

}  // namespace vellumark
