#pragma once
// The native file and folder dialogs, behind a small interface so that the picker commands can be
// tested without a window (FakePickers) and the real dialogs live in the shell.

#include <filesystem>
#include <functional>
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

// Receives a dialog's answer: the chosen path, nothing, or the failure text of a dialog that
// could not be shown. It must return quickly: the real dialogs call it on the window's loop.
using PickedFn = std::function<void(Result<PickedPath>)>;

// THREAD SAFETY: every call may be made from any thread and returns at once, without waiting for
// the user; `answered` is called exactly once, when the dialog closes (on the thread that runs
// the window's loop) or at once when the answer is known without a dialog.
class PickerService {
 public:
  virtual ~PickerService() = default;
  // Lets the user choose one existing file.
  virtual void open_file(const FileFilter& filter, PickedFn answered) = 0;
  // Lets the user name one file to write, proposing `suggested_name` in the user's documents
  // folder (the desktop's, else the home folder).
  virtual void save_file(const FileFilter& filter, const std::string& suggested_name,
                         PickedFn answered) = 0;
  // Lets the user choose one existing folder. The dialog opens inside `start` (the home folder
  // when it is empty or no folder), so that a folder can be chosen at once.
  virtual void choose_folder(const std::filesystem::path& start, PickedFn answered) = 0;
  // Lets the user name the file that a download of the page is saved as: no type filter,
  // `suggested_name` proposed in the user's download folder (the desktop's, else the home
  // folder). A service that shows no such dialog answers as closed without a choice.
  virtual void save_download(const std::string& suggested_name, PickedFn answered) {
    (void)suggested_name;
    answered(PickedPath());
  }
  // Called once the window's loop has ended: every dialog still open, and every later call,
  // answers as closed without a choice, so no request waits for a loop that no longer runs.
  virtual void shut_down() {}
};

}  // namespace vellumark
