#pragma once
// The window "main": its web view over the carried files, the bridge to the commands, the
// navigation lock and the file drops. Everything here runs on the GTK main thread.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "app/app_context.h"
#include "dispatch/dispatcher.h"
#include "shell/app_view.h"
#include "shell/bridge.h"
#ifdef VELLUMARK_AUTOMATION
#include "shell/bench_hook.h"
#endif
#include "shell/gobject_ptr.h"
#include "shell/page_downloads.h"
#include "shell/shell_app.h"

namespace vellumark {

class MainWindow {
 public:
  MainWindow(GtkApplication* application, const AppContext& app, Dispatcher& dispatcher,
             const ShellOptions& options);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Brings the window to the front (a second start of the program).
  void present();
  // Closes the window as the user's close does, so that the page sends its waiting edits first;
  // should the page not let it go within 2 seconds (hung, or stuck in a script), the window is
  // closed anyway. The application's loop ends with the window.
  void close_for_exit();
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

 private:
  static gboolean decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                WebKitPolicyDecisionType type, gpointer self);
  static void drag_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                 GtkSelectionData* data, guint info, guint time, gpointer self);
  static gboolean drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                              guint time, gpointer self);
  static void drag_leave(GtkWidget* widget, GdkDragContext* context, guint time, gpointer self);
  static gboolean drag_drop_hook(GSignalInvocationHint* hint, guint n_params, const GValue* params,
                                 gpointer self);
  // Asks the page to let the window close: it runs its unload handlers, then the view's "close"
  // destroys the window.
  void ask_page_to_close();
  // The drop of the files dragged in: queued for the page, then the page is told.
  void commit_drop(gint x, gint y);

  CarriedPages pages_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitUserContentManager> content_manager_;
  std::unique_ptr<Bridge> bridge_;
  std::unique_ptr<PageDownloads> downloads_;
#ifdef VELLUMARK_AUTOMATION
  std::unique_ptr<BenchHook> bench_hook_;  // only when a window benchmark asks for it
#endif
  GtkWindow* window_ = nullptr;    // owned by GTK; destroyed when closed
  WebKitWebView* view_ = nullptr;  // owned by the window
  // Paths of the drag over the window, kept from drag enter to the drop.
  std::vector<std::filesystem::path> pending_drop_;
  bool drag_told_ = false;  // the page has heard "drag-enter" of the drag over the window
  gint drag_x_ = 0;         // where the last motion of a drag over the view was
  gint drag_y_ = 0;
  guint clear_drop_source_ = 0;  // idle source that ends a drag that left without a drop
  gulong drop_hook_ = 0;
  bool automation_ = false;
  gint64 close_requested_at_ = 0;   // monotonic time of the first close request; 0 before it
  guint exit_fallback_source_ = 0;  // timer that closes the window a requested exit waits for
};

}  // namespace vellumark
