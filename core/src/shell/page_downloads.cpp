#include "shell/page_downloads.h"

#include <fmt/format.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "base/log_line.h"
#include "files/scratch_folder.h"
#include "shell/app_address.h"
#include "shell/callback_guard.h"
#include "shell/gobject_ptr.h"
#include "web/download_target.h"

namespace vellumark {

// One download from the page's start to its end.
struct PageDownloads::Job {
  std::weak_ptr<PageDownloads*> owner;  // expired once the downloads' handler is gone
  // The private folder in the data folder's scratch folder, made once the user chose; removed
  // with everything in it when reset.
  std::optional<ScratchFolder> folder;
  std::filesystem::path target;  // the file the user chose
  bool failed = false;           // the web view reported a failure or a cancel

  // The file the web view writes.
  std::filesystem::path downloaded() const { return folder->path() / "download"; }
  void remove_folder() { folder.reset(); }
};

namespace {

using JobPtr = std::shared_ptr<PageDownloads::Job>;

// Each signal of a download holds the job until the download is gone.
template <typename Handler>
void connect_job(WebKitDownload* download, const char* signal, Handler handler, const JobPtr& job) {
  g_signal_connect_data(
      download, signal, G_CALLBACK(handler), new JobPtr(job),
      [](gpointer data, GClosure*) { delete static_cast<JobPtr*>(data); }, GConnectFlags(0));
}

PageDownloads::Job& job_of(gpointer data) { return **static_cast<JobPtr*>(data); }

}  // namespace

PageDownloads::PageDownloads(WebKitWebContext* context, PickerService* pickers,
                             std::filesystem::path scratch_root)
    : context_(context),
      pickers_(pickers),
      scratch_root_(std::move(scratch_root)),
      alive_(std::make_shared<PageDownloads*>(this)) {
  started_handler_ =
      g_signal_connect(context_, "download-started", G_CALLBACK(PageDownloads::started), this);
}

PageDownloads::~PageDownloads() { g_signal_handler_disconnect(context_, started_handler_); }

// A download whose handling fails on the way is cancelled: left alone, WebKit would save it where
// it likes, without the dialog.
void PageDownloads::started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* self = static_cast<PageDownloads*>(data);
  guarded(
      "the download's start", [download] { webkit_download_cancel(download); },
      [self, download] {
        const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
        const std::string_view address = uri ? uri : "";
        const bool from_page = self->view_ &&
                               webkit_download_get_web_view(download) == self->view_ &&
                               (is_app_address(address) || is_page_made_address(address));
        if (!from_page || !self->pickers_) {
          webkit_download_cancel(download);
          return;
        }
        auto job = std::make_shared<Job>();
        job->owner = self->alive_;
        connect_job(download, "decide-destination", decide_destination, job);
        connect_job(download, "failed", failed, job);
        connect_job(download, "finished", finished, job);
      });
}

gboolean PageDownloads::decide_destination(WebKitDownload* download, gchar* suggested_name,
                                           gpointer data) {
  JobPtr job = *static_cast<JobPtr*>(data);
  guarded(
      "the download's destination", [download] { webkit_download_cancel(download); },
      [job, download, suggested_name] {
        auto owner = job->owner.lock();
        if (!owner) {
          webkit_download_cancel(download);
          return;
        }
        // The download waits, holding nothing, until the dialog answers and the destination is set.
        std::shared_ptr<WebKitDownload> held(WEBKIT_DOWNLOAD(g_object_ref(download)),
                                             g_object_unref);
        auto put = [job, held](Result<PickedPath> answer) {
          guarded(
              "the chosen download file", [&held] { webkit_download_cancel(held.get()); },
              [&] { put_destination(*job, held.get(), answer); });
        };
        (*owner)->pickers_->save_download(suggested_name ? suggested_name : "", std::move(put));
      });
  return TRUE;
}

void PageDownloads::put_destination(Job& job, WebKitDownload* download,
                                    const Result<PickedPath>& answer) {
  auto owner = job.owner.lock();
  if (!owner) return;  // the window is gone and the program is ending
  if (!answer || !answer->has_value()) {
    if (!answer) (*owner)->report_failure(answer.error());
    webkit_download_cancel(download);
    return;
  }
  Result<ScratchFolder> folder = ScratchFolder::create((*owner)->scratch_root_, kDownloadScratch);
  if (!folder) {
    (*owner)->report_failure(
        folder.error()
            .retold("не удалось создать временную папку для файла — проверьте место на диске и "
                    "повторите")
            .within("make a temporary folder"));
    webkit_download_cancel(download);
    return;
  }
  job.folder.emplace(std::move(*folder));
  job.target = **answer;
  GCharPtr uri(g_filename_to_uri(job.downloaded().c_str(), nullptr, nullptr));
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri.get());
}

void PageDownloads::failed(WebKitDownload*, GError* error, gpointer data) {
  Job& job = job_of(data);
  job.failed = true;
  // A dialog closed without a choice cancels the download: nothing to say.
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
    return;
  }
  guarded("the download's failure message", [&job, error] {
    if (auto owner = job.owner.lock()) {
      (*owner)->report_failure(
          Failure("файл не скачан — повторите",
                  fmt::format("download: {}", error ? error->message : "the download failed")));
    }
  });
}

void PageDownloads::finished(WebKitDownload*, gpointer data) {
  Job& job = job_of(data);
  // Should putting the file in place fail, the job's folder goes with the job.
  guarded("the finished download", [&job] {
    if (!job.failed && !job.target.empty()) {
      if (auto owner = job.owner.lock()) (*owner)->complete(job);
    }
    job.remove_folder();
  });
}

void PageDownloads::complete(Job& job) {
  if (Result<void> saved = save_page_download(job.downloaded(), job.target); !saved) {
    report_failure(saved.error().prefixed(fmt::format("{}: ", job.target.string())));
  }
}

void PageDownloads::report_failure(const Failure& reason) const {
  write_log_line("vellumark: a file of the page was not saved: ", reason.trail);
  GtkWidget* top = view_ ? gtk_widget_get_toplevel(GTK_WIDGET(view_)) : nullptr;
  GtkWindow* parent = top && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR,
                             GTK_BUTTONS_CLOSE, "%s", "Файл не сохранён");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", reason.text.c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

}  // namespace vellumark
