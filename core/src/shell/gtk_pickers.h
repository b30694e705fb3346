#pragma once
// The native file and folder dialogs on GTK (GtkFileChooserNative, so a desktop portal serves them
// where there is one). Each dialog runs on the GTK main loop and answers from its response; no
// thread waits for the user meanwhile.

#include <glib.h>

#include <memory>
#include <mutex>
#include <vector>

#include "app/pickers.h"
#include "shell/once_answer.h"

namespace vellumark {

// One dialog's answer, given at most once (by the dialog's response, a failure to show it, or
// shut_down()).
using DialogAnswer = OnceAnswer<Result<PickedPath>>;
// One dialog to show and where its answer goes.
struct DialogJob;

// THREAD SAFETY: every call may be made from any thread, the loop's own included, and returns at
// once; the dialog is shown at the loop's next turn and its answer is given on the loop's thread.
class GtkPickers final : public PickerService {
 public:
  // `context` is the main context whose loop shows the dialogs; nullptr means the default one.
  explicit GtkPickers(GMainContext* context = nullptr);

  void open_file(const FileFilter& filter, PickedFn answered) override;
  void save_file(const FileFilter& filter, const std::string& suggested_name,
                 PickedFn answered) override;
  void choose_folder(const std::filesystem::path& start, PickedFn answered) override;
  void save_download(const std::string& suggested_name, PickedFn answered) override;
  // Answers every dialog still open, and every later call, as closed without a choice. Call it
  // on the loop's thread once the loop has ended.
  void shut_down() override;

  // The dialog titles, one per kind of dialog.
  static constexpr const char* kOpenTitle = "Открыть";
  static constexpr const char* kSaveTitle = "Сохранить как";
  static constexpr const char* kFolderTitle = "Выбор папки";

 private:
  // Shows the dialog at the loop's next turn; once shut down, answers at once without a choice.
  void show(std::unique_ptr<DialogJob> job);

  GMainContext* context_;
  std::mutex mutex_;     // guards the two members below
  bool closed_ = false;  // set by shut_down()
  std::vector<std::weak_ptr<DialogAnswer>>
      open_;  // answers of the dialogs asked for, pruned as they end
};

// The glob that matches `extension` in any ASCII letter case: "pdf" gives "*.[pP][dD][fF]".
std::string case_insensitive_pattern(const std::string& extension);

}  // namespace vellumark
