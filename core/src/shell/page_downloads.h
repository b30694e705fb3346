#pragma once
// Downloads the page starts (a link with `download` to a blob the page made, such as a calendar
// file): each opens the native save dialog with the name the page suggested. A cancelled dialog
// saves nothing and says nothing; a chosen file is written by the web view into a private folder
// of the data folder's scratch folder (files/scratch_folder.h; never the system's temporary
// folder, where a client's file could outlive a crash for anyone to read) and then put in place
// without following links (web/download_target.h). A
// download that fails after the choice is reported in a message window. Downloads from any other
// address, or of another view, are cancelled.
//
// Threads: everything here runs on the GTK main thread.

#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>

#include "app/pickers.h"

namespace vellumark {

class PageDownloads {
 public:
  // Handles the downloads of `context`; dialogs come from `pickers` (none: every download is
  // cancelled), each download is written in a private folder made in `scratch_root` (the data
  // folder's scratch folder). Context and pickers outlive this object.
  PageDownloads(WebKitWebContext* context, PickerService* pickers,
                std::filesystem::path scratch_root);
  ~PageDownloads();
  PageDownloads(const PageDownloads&) = delete;
  PageDownloads& operator=(const PageDownloads&) = delete;

  // The view whose downloads are saved, and whose window parents the failure messages; nullptr
  // once it is gone.
  void attach(WebKitWebView* view) { view_ = view; }

  // One download under way (its signals hold it).
  struct Job;

 private:
  static void started(WebKitWebContext* context, WebKitDownload* download, gpointer self);
  static gboolean decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer job);
  static void failed(WebKitDownload* download, GError* error, gpointer job);
  static void finished(WebKitDownload* download, gpointer job);
  // Gives `download` the file of the dialog's `answer`, or cancels it (a failure reported).
  static void put_destination(Job& job, WebKitDownload* download, const Result<PickedPath>& answer);
  // Puts a finished download in place, or reports why it could not be.
  void complete(Job& job);
  // Tells the broker in a message window why a download was not saved.
  void report_failure(const Failure& reason) const;

  WebKitWebContext* context_;
  PickerService* pickers_;
  std::filesystem::path scratch_root_;
  WebKitWebView* view_ = nullptr;
  gulong started_handler_ = 0;
  // Held by this object only; a dialog that answers after it is gone finds it expired.
  std::shared_ptr<PageDownloads*> alive_;
};

}  // namespace vellumark
