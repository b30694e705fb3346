#pragma once
// The native file and folder dialogs on GTK (GtkFileChooserNative, so a desktop portal serves them
// where there is one). Each dialog runs on the GTK main loop; the asking thread waits for the
// user's answer.

#include <glib.h>

#include <atomic>

#include "lib/pickers.h"

namespace vellumark {

// THREAD SAFETY: call from any thread but the one that runs `context`'s loop (a task thread);
// the call blocks until the dialog closes. A call on the loop's own thread is refused, since
// waiting there would stop the very loop that shows the dialog.
class GtkPickers final : public PickerService {
 public:
  // `context` is the main context whose loop shows the dialogs; nullptr means the default one.
  explicit GtkPickers(GMainContext* context = nullptr);

  Result<PickedPath> open_file(const FileFilter& filter) override;
  Result<PickedPath> save_file(const FileFilter& filter,
                               const std::string& suggested_name) override;
  Result<PickedPath> choose_folder() override;
  void shut_down() override;

  // The dialog titles, one per kind of dialog.
  static constexpr const char* kOpenTitle = "Открыть";
  static constexpr const char* kSaveTitle = "Сохранить как";
  static constexpr const char* kFolderTitle = "Выбор папки";

 private:
  GMainContext* context_;
  std::atomic<bool> closed_{false};  // set by shut_down(), read by the waiting threads
};

// The glob that matches `extension` in any ASCII letter case: "pdf" gives "*.[pP][dD][fF]".
std::string case_insensitive_pattern(const std::string& extension);

}  // namespace vellumark
