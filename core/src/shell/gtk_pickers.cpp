#include "shell/gtk_pickers.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <optional>

#include "shell/callback_guard.h"
#include "shell/gobject_ptr.h"

namespace vellumark {

struct DialogJob {
  GtkFileChooserAction action;
  const char* title;
  const char* accept_label;
  std::optional<FileFilter> filter;
  std::string suggested_name;  // save dialogs only
  std::string start_folder;    // where the dialog opens; empty: GTK's own choice (recent files)
  std::shared_ptr<DialogAnswer> answer;
};

namespace {

// `folder` when it names an existing folder, else the home folder: a dialog left to open where
// GTK likes shows the recent files (where no folder can be chosen) or the program's working
// folder (the source checkout, when started from a build).
std::string folder_or_home(const char* folder) {
  if (folder != nullptr && *folder != '\0' && g_file_test(folder, G_FILE_TEST_IS_DIR))
    return folder;
  return g_get_home_dir();
}

GtkFileFilter* make_filter(const FileFilter& spec) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, spec.name.c_str());
  for (const std::string& extension : spec.extensions) {
    gtk_file_filter_add_pattern(filter, case_insensitive_pattern(extension).c_str());
  }
  return filter;
}

// Gives the dialog's command the failure `text`; nothing of it may cross back into GTK.
void give_failure(DialogJob& dialog, const char* text) noexcept {
  guarded("the file dialog's failure", [&dialog, text] { dialog.answer->give(fail(text)); });
}

void on_response(GtkNativeDialog* native, gint response, gpointer data) {
  std::unique_ptr<DialogJob> dialog(static_cast<DialogJob*>(data));
  // NULL when the choice is no local file (a remote location): the same as no choice.
  GCharPtr name(response == GTK_RESPONSE_ACCEPT
                    ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native))
                    : nullptr);
  gtk_native_dialog_destroy(native);
  g_object_unref(native);
  guarded(
      "the file dialog's answer",
      [&dialog] { give_failure(*dialog, "окно выбора файла не ответило"); },
      [&dialog, &name] {
        PickedPath path;
        if (name) path = std::filesystem::path(name.get());
        dialog->answer->give(std::move(path));
      });
}

// Runs on the main loop: builds the dialog and shows it; the answer comes through on_response.
gboolean show_dialog(gpointer data) {
  auto* dialog = static_cast<DialogJob*>(data);
  // Should the dialog not open, the command still gets its answer.
  guarded(
      "the file dialog",
      [dialog] {
        std::unique_ptr<DialogJob> owned(dialog);
        give_failure(*owned, "окно выбора файла не открылось");
      },
      [dialog] {
        GtkFileChooserNative* native = gtk_file_chooser_native_new(
            dialog->title, nullptr, dialog->action, dialog->accept_label, "_Отмена");
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
        gtk_file_chooser_set_local_only(chooser, TRUE);
        if (dialog->filter) gtk_file_chooser_add_filter(chooser, make_filter(*dialog->filter));
        if (!dialog->start_folder.empty()) {
          gtk_file_chooser_set_current_folder(chooser, dialog->start_folder.c_str());
        }
        if (dialog->action == GTK_FILE_CHOOSER_ACTION_SAVE) {
          gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
          gtk_file_chooser_set_current_name(chooser, dialog->suggested_name.c_str());
        }
        g_signal_connect(native, "response", G_CALLBACK(on_response), dialog);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
      });
  return G_SOURCE_REMOVE;
}

}  // namespace

std::string case_insensitive_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    const char lower = g_ascii_tolower(c);
    const char upper = g_ascii_toupper(c);
    if (lower == upper) {
      pattern += c;
    } else {
      pattern += '[';
      pattern += lower;
      pattern += upper;
      pattern += ']';
    }
  }
  return pattern;
}

GtkPickers::GtkPickers(GMainContext* context)
    : context_(context ? context : g_main_context_default()) {}

void GtkPickers::show(std::unique_ptr<DialogJob> owned) {
  bool closed;
  {
    std::lock_guard hold(mutex_);
    closed = closed_;
    if (!closed) {
      std::erase_if(open_, [](const auto& answer) { return answer.expired(); });
      open_.push_back(owned->answer);
    }
  }
  if (closed) {
    owned->answer->give(PickedPath{});
    return;
  }
  // An idle source attached to the context always runs on the loop's thread, at its next turn,
  // also when asked from that thread.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, show_dialog, owned.release(), nullptr);
  g_source_attach(source, context_);
  g_source_unref(source);
}

void GtkPickers::open_file(const FileFilter& filter, PickedFn answered) {
  auto dialog = std::make_unique<DialogJob>();
  dialog->action = GTK_FILE_CHOOSER_ACTION_OPEN;
  dialog->title = kOpenTitle;
  dialog->accept_label = "_Открыть";
  dialog->filter = filter;
  dialog->answer = std::make_shared<DialogAnswer>(std::move(answered));
  show(std::move(dialog));
}

void GtkPickers::save_file(const FileFilter& filter, const std::string& suggested_name,
                           PickedFn answered) {
  auto dialog = std::make_unique<DialogJob>();
  dialog->action = GTK_FILE_CHOOSER_ACTION_SAVE;
  dialog->title = kSaveTitle;
  dialog->accept_label = "_Сохранить";
  dialog->filter = filter;
  dialog->suggested_name = suggested_name;
  dialog->start_folder = folder_or_home(g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS));
  dialog->answer = std::make_shared<DialogAnswer>(std::move(answered));
  show(std::move(dialog));
}

void GtkPickers::choose_folder(const std::filesystem::path& start, PickedFn answered) {
  auto dialog = std::make_unique<DialogJob>();
  dialog->action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
  dialog->title = kFolderTitle;
  dialog->accept_label = "_Выбрать";
  // Inside a folder, "Выбрать" chooses that folder at once.
  dialog->start_folder = folder_or_home(start.c_str());
  dialog->answer = std::make_shared<DialogAnswer>(std::move(answered));
  show(std::move(dialog));
}

void GtkPickers::save_download(const std::string& suggested_name, PickedFn answered) {
  auto dialog = std::make_unique<DialogJob>();
  dialog->action = GTK_FILE_CHOOSER_ACTION_SAVE;
  dialog->title = kSaveTitle;
  dialog->accept_label = "_Сохранить";
  dialog->suggested_name = suggested_name;
  // The download folder the desktop names ($XDG_CONFIG_HOME/user-dirs.dirs), when it exists.
  dialog->start_folder = folder_or_home(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD));
  dialog->answer = std::make_shared<DialogAnswer>(std::move(answered));
  show(std::move(dialog));
}

void GtkPickers::shut_down() {
  std::vector<std::weak_ptr<DialogAnswer>> open;
  {
    std::lock_guard hold(mutex_);
    closed_ = true;
    open.swap(open_);
  }
  // The dialogs stay with GTK (or their idle source) until the process ends; only their answers
  // are given now.
  for (const auto& weak : open) {
    if (auto answer = weak.lock()) answer->give(PickedPath{});
  }
}

}  // namespace vellumark
