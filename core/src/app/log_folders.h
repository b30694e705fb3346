#pragma once
// The folders the program's log knows (base/log_names.h), as the application handle finds them
// now: the clients folder of the settings, the document store, the written forms and the folders
// chosen for the export name clients; the data and local-data folders are the program's own.

#include "base/log_names.h"

namespace vellumark {

struct AppContext;

// The log's folders of `app`, each as the program names it and with its links resolved. A folder
// that cannot be found (no clients folder chosen, a data folder moved away) is left out, and the
// names below it are then hidden whole. Reads the settings file; never fails.
LogFolders log_folders(const AppContext& app);

}  // namespace vellumark
