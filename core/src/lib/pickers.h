#pragma once
// The native file and folder dialogs, behind a small interface so that the picker commands can be
// tested without a window (FakePickers) and the real dialogs live in the shell.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace vellumark {

// One entry of a dialog's type list: its name and the extensions it lets through (without the
// dot, lower case; files match them in any letter case).
struct FileFilter {
  std::string name;                     // shown in the dialog, e.g. "Документы"
  std::vector<std::string> extensions;  // e.g. {"pdf", "jpg"}
};

// A dialog's answer: the chosen local path, or nullopt when the user closed it without a choice
// (or chose something that is no local file).
using PickedPath = std::optional<std::filesystem::path>;

// THREAD SAFETY: every call blocks until the user closes the dialog and may be made from any
// thread except the one that runs the window's event loop. A failure means the dialog could not
// be shown; its text is the command's rejection.
class PickerService {
 public:
  virtual ~PickerService() = default;
  // Lets the user choose one existing file.
  virtual Result<PickedPath> open_file(const FileFilter& filter) = 0;
  // Lets the user name one file to write, proposing `suggested_name`.
  virtual Result<PickedPath> save_file(const FileFilter& filter,
                                       const std::string& suggested_name) = 0;
  // Lets the user choose one existing folder.
  virtual Result<PickedPath> choose_folder() = 0;
  // Called once the window's loop has ended: every dialog still waiting, and every later call,
  // answers as closed without a choice, so no thread waits for a loop that no longer runs.
  virtual void shut_down() {}
};

}  // namespace vellumark
