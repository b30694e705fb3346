#include "shell/gtk_pickers.h"

#include <gtk/gtk.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>

namespace vellumark {

namespace {

// One dialog to show and the answer the asking thread waits for.
struct DialogJob {
  GtkFileChooserAction action;
  const char* title;
  const char* accept_label;
  std::optional<FileFilter> filter;
  std::string suggested_name;  // save dialogs only
  std::promise<Result<PickedPath>> answer;
};

GtkFileFilter* make_filter(const FileFilter& spec) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, spec.name.c_str());
  for (const std::string& extension : spec.extensions) {
    gtk_file_filter_add_pattern(filter, case_insensitive_pattern(extension).c_str());
  }
  return filter;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DialogJob> job(static_cast<DialogJob*>(data));
  PickedPath path;
  if (response == GTK_RESPONSE_ACCEPT) {
    // NULL when the choice is no local file (a remote location): the same as no choice.
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = std::filesystem::path(name);
      g_free(name);
    }
  }
  gtk_native_dialog_destroy(dialog);
  g_object_unref(dialog);
  job->answer.set_value(path);
}

// Runs on the main loop: builds the dialog and shows it; the answer comes through on_response.
gboolean show_dialog(gpointer data) {
  auto* job = static_cast<DialogJob*>(data);
  try {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(job->title, nullptr, job->action, job->accept_label, "_Отмена");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (job->filter) gtk_file_chooser_add_filter(chooser, make_filter(*job->filter));
    if (job->action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      gtk_file_chooser_set_current_name(chooser, job->suggested_name.c_str());
    }
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), job);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  } catch (...) {
    // Nothing may cross back into GTK; the asking thread still gets its answer.
    std::unique_ptr<DialogJob> owned(job);
    owned->answer.set_value(fail("окно выбора файла не открылось"));
  }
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

namespace {

Result<PickedPath> run_on_loop(GMainContext* context, const std::atomic<bool>& closed,
                               std::unique_ptr<DialogJob> job) {
  if (g_main_context_is_owner(context)) {
    return fail("окно выбора файла нельзя открыть из главного потока");
  }
  if (closed) return PickedPath{};
  std::future<Result<PickedPath>> answer = job->answer.get_future();
  // An idle source attached to the context always runs on the loop's thread. (The shorter
  // g_main_context_invoke would run it right here when this thread can acquire the default
  // context, for instance while the loop thread sits between two iterations.)
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, show_dialog, job.release(), nullptr);
  g_source_attach(source, context);
  g_source_unref(source);
  // The window may close while the dialog is open; its loop then never answers. The job stays
  // with the source or the dialog, which end with the process.
  while (answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (closed) return PickedPath{};
  }
  return answer.get();
}

}  // namespace

Result<PickedPath> GtkPickers::open_file(const FileFilter& filter) {
  auto job = std::make_unique<DialogJob>();
  job->action = GTK_FILE_CHOOSER_ACTION_OPEN;
  job->title = kOpenTitle;
  job->accept_label = "_Открыть";
  job->filter = filter;
  return run_on_loop(context_, closed_, std::move(job));
}

Result<PickedPath> GtkPickers::save_file(const FileFilter& filter,
                                         const std::string& suggested_name) {
  auto job = std::make_unique<DialogJob>();
  job->action = GTK_FILE_CHOOSER_ACTION_SAVE;
  job->title = kSaveTitle;
  job->accept_label = "_Сохранить";
  job->filter = filter;
  job->suggested_name = suggested_name;
  return run_on_loop(context_, closed_, std::move(job));
}

void GtkPickers::shut_down() { closed_ = true; }

Result<PickedPath> GtkPickers::choose_folder() {
  auto job = std::make_unique<DialogJob>();
  job->action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
  job->title = kFolderTitle;
  job->accept_label = "_Выбрать";
  return run_on_loop(context_, closed_, std::move(job));
}

}  // namespace vellumark
