#include "shell/main_window.h"

#include "app/app_storage.h"
#include "dispatch/window_events.h"
#include "json/json.h"
#include "shell/app_address.h"
#include "shell/app_view.h"
#include "shell/callback_guard.h"
#include "shell/page_scripts.h"

namespace vellumark {
namespace {

// How long a page may take to let the window close before a new close request overrides it, and
// before a requested exit closes the window without waiting for the page any longer.
constexpr gint64 kUnansweredCloseUs = 2 * G_USEC_PER_SEC;
constexpr guint kUnansweredCloseMs = 2000;

// The payload of a drag event: where the pointer is, in the page's coordinates (the view fills
// the window and the page is never zoomed, so the view's pixels are the page's), and the paths of
// the dragged files when the event carries them.
Json file_drag_payload(gint x, gint y, const std::vector<std::filesystem::path>* paths = nullptr) {
  Json payload = Json::object();
  if (paths) {
    Json list = Json::array();
    for (const auto& path : *paths) list.push_back(path.string());
    payload["paths"] = std::move(list);
  }
  Json position = Json::object();
  position["x"] = x;
  position["y"] = y;
  payload["position"] = std::move(position);
  return payload;
}

// Whether a policy decision of the view is left to WebKit (which lets it through) rather than
// refused: only the application itself is shown, and no second window is opened.
bool lets_through(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      return false;
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      // WebKit does not say here whether the top frame or a frame inside the page navigates, so
      // addresses a frame may show pass for now; the top frame is judged at its response (and
      // about:blank, which has none, is no frame's address).
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      std::string_view address = uri ? uri : "";
      // Links to the outside world are opened by a command of the page, never inside this window.
      return is_app_address(address) || is_frame_address(address);
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // The window itself shows nothing but the application: a data: or blob: document is
      // refused here before it replaces the page.
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return true;
      const char* uri =
          webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      return is_app_address(uri ? uri : "");
    }
    default:
      return true;
  }
}

}  // namespace

MainWindow::MainWindow(GtkApplication* application, const AppContext& app, Dispatcher& dispatcher,
                       const ShellOptions& options)
    : pages_(app.server_origin, app.app_data_dir.empty() ? std::nullopt
                                                         : std::optional<std::filesystem::path>(
                                                               app.app_data_dir / "documents")),
      automation_(options.automation) {
  context_.reset(new_app_web_context(app.local_data_dir));
  pages_.serve_in(context_.get());

  // Without a data folder (the benchmarks' floor window) every download fails to find a folder.
  downloads_ = std::make_unique<PageDownloads>(
      context_.get(), app.pickers, scratch_folder(app).value_or(std::filesystem::path()));

  content_manager_.reset(webkit_user_content_manager_new());
  tell_page_its_server(content_manager_.get(), app.server_origin);
  RequestHandler handle = dispatch_to(dispatcher);
#ifdef VELLUMARK_AUTOMATION
  bench_hook_ = BenchHook::from_environment(
      content_manager_.get(), [application] { g_application_quit(G_APPLICATION(application)); });
  handle = recording_replies(std::move(handle));
#endif
  bridge_ = std::make_unique<Bridge>(content_manager_.get(), std::move(handle));

  window_ = new_app_window(application);
  view_ = new_app_view(context_.get(), content_manager_.get(), options.automation);
  bridge_->attach(view_);
  downloads_->attach(view_);

  g_signal_connect(view_, "decide-policy", G_CALLBACK(decide_policy), this);
  // No second window: the page's window.open and target=_blank links open nothing.
  g_signal_connect(view_, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
  // The page's zoom stays at 100%: no shortcut or gesture changes it.
  g_signal_connect(view_, "notify::zoom-level",
                   G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer) {
                     if (webkit_web_view_get_zoom_level(view) != 1.0) {
                       webkit_web_view_set_zoom_level(view, 1.0);
                     }
                   }),
                   nullptr);
  g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer window) {
                     gtk_widget_destroy(GTK_WIDGET(window));
                   }),
                   window_);
  // Closing the window first lets the page send the edits still waiting for their autosave; the
  // view's "close" above then destroys the window.
  g_signal_connect(window_, "delete-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* self = static_cast<MainWindow*>(data);
                     if (!self->view_) return FALSE;
                     // A page that does not answer (hung, or stuck in a script) cannot hold the
                     // window open: a close request made a while after the first one closes it
                     // at once. A quick double click still lets the page send its edits.
                     const gint64 now = g_get_monotonic_time();
                     if (self->close_requested_at_ != 0 &&
                         now - self->close_requested_at_ >= kUnansweredCloseUs) {
                       return FALSE;
                     }
                     self->ask_page_to_close();
                     return TRUE;
                   }),
                   this);
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(drag_data_received), this);
  g_signal_connect(view_, "drag-motion", G_CALLBACK(drag_motion), this);
  g_signal_connect(view_, "drag-leave", G_CALLBACK(drag_leave), this);
  drop_hook_ = g_signal_add_emission_hook(g_signal_lookup("drag-drop", GTK_TYPE_WIDGET), 0,
                                          drag_drop_hook, this, nullptr);

  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     // The web view dies with the window; nothing may reach either afterwards.
                     auto* self = static_cast<MainWindow*>(data);
                     // Its web process ends now too. The page has had its chance to send its
                     // edits (or let it pass); left to notice the closed connection by itself,
                     // the web process runs on after the program has ended, for a second, or for
                     // seconds while a script of the page holds it.
                     if (self->view_) webkit_web_view_terminate_web_process(self->view_);
                     self->window_ = nullptr;
                     self->view_ = nullptr;
                     self->bridge_->attach(nullptr);
                     self->downloads_->attach(nullptr);
                     if (self->exit_fallback_source_) {
                       g_source_remove(self->exit_fallback_source_);
                       self->exit_fallback_source_ = 0;
                     }
                   }),
                   this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, app_start_address().c_str());
  gtk_widget_show_all(GTK_WIDGET(window_));
}

MainWindow::~MainWindow() {
  // The loop may have ended without the window closing (the program was asked to quit): the
  // window goes now, while the handlers that point here are still valid.
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
  g_signal_remove_emission_hook(g_signal_lookup("drag-drop", GTK_TYPE_WIDGET), drop_hook_);
  if (clear_drop_source_) g_source_remove(clear_drop_source_);
  if (exit_fallback_source_) g_source_remove(exit_fallback_source_);
}

void MainWindow::present() {
  if (window_) gtk_window_present(window_);
}

void MainWindow::ask_page_to_close() {
  if (!view_) return;
  if (close_requested_at_ == 0) close_requested_at_ = g_get_monotonic_time();
  // WebKit at times closes a page without running its unload handlers, so the page is first told
  // that it is going away; the edits it sends then reach the bridge before the script's
  // completion reaches us.
  webkit_web_view_evaluate_javascript(
      view_, kPageLeavingScript, -1, nullptr, nullptr, nullptr,
      +[](GObject*, GAsyncResult*, gpointer data) {
        auto* window = static_cast<MainWindow*>(data);
        if (window->view_) webkit_web_view_try_close(window->view_);
      },
      this);
}

void MainWindow::close_for_exit() {
  if (!window_) return;
  if (exit_fallback_source_ == 0) {
    exit_fallback_source_ = g_timeout_add(
        kUnansweredCloseMs,
        [](gpointer data) -> gboolean {
          auto* self = static_cast<MainWindow*>(data);
          self->exit_fallback_source_ = 0;
          if (!self->window_) return G_SOURCE_REMOVE;
          // Edits the page had not sent yet are lost: say so where the program's output goes.
          g_warning(
              "the page did not let the window close within %u ms of the exit request; "
              "closing it without the page",
              kUnansweredCloseMs);
          gtk_widget_destroy(GTK_WIDGET(self->window_));
          return G_SOURCE_REMOVE;
        },
        this);
  }
  ask_page_to_close();
}

gboolean MainWindow::decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer) {
  // A decision that cannot be judged is refused.
  if (guarded("the navigation policy", false, [&] { return lets_through(decision, type); })) {
    return FALSE;  // WebKit's own handling goes on
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void MainWindow::drag_data_received(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data,
                                    guint, guint, gpointer self_data) {
  auto* self = static_cast<MainWindow*>(self_data);
  guarded("the drag's file list", [self, data] {
    std::unique_ptr<gchar*, decltype(&g_strfreev)> uris(gtk_selection_data_get_uris(data),
                                                        g_strfreev);
    if (!uris) return;
    std::vector<std::filesystem::path> paths;
    for (gchar** uri = uris.get(); *uri; ++uri) {
      GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr));
      if (path) paths.emplace_back(path.get());
    }
    uris.reset();
    if (self->clear_drop_source_) {
      g_source_remove(self->clear_drop_source_);
      self->clear_drop_source_ = 0;
    }
    self->pending_drop_ = std::move(paths);
    // WebKit asks for the data when the drag enters, at its first motion; the page hears of a
    // drag of local files once, at the position of that motion.
    if (!self->drag_told_ && !self->pending_drop_.empty()) {
      self->drag_told_ = true;
      self->bridge_->emit("drag-enter",
                          file_drag_payload(self->drag_x_, self->drag_y_, &self->pending_drop_));
    }
  });
}

gboolean MainWindow::drag_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint,
                                 gpointer self_data) {
  auto* self = static_cast<MainWindow*>(self_data);
  self->drag_x_ = x;
  self->drag_y_ = y;
  if (self->drag_told_) {
    guarded("the drag's motion",
            [self, x, y] { self->bridge_->emit("drag-over", file_drag_payload(x, y)); });
  }
  return FALSE;  // WebKit's own handling (after this one) goes on
}

void MainWindow::drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer self_data) {
  auto* self = static_cast<MainWindow*>(self_data);
  // GTK sends drag-leave just before drag-drop too, so the drag ends only after the events of
  // this moment are handled: a drop that follows still finds its paths, and the page hears of a
  // leave only when no drop came.
  if (self->clear_drop_source_) g_source_remove(self->clear_drop_source_);
  self->clear_drop_source_ = g_idle_add(
      [](gpointer data) -> gboolean {
        auto* window = static_cast<MainWindow*>(data);
        window->clear_drop_source_ = 0;
        window->pending_drop_.clear();
        if (window->drag_told_) {
          window->drag_told_ = false;
          guarded("the drag's leave",
                  [window] { window->bridge_->emit("drag-leave", Json::object()); });
        }
        return G_SOURCE_REMOVE;
      },
      self);
}

gboolean MainWindow::drag_drop_hook(GSignalInvocationHint*, guint n_params, const GValue* params,
                                    gpointer self_data) {
  auto* self = static_cast<MainWindow*>(self_data);
  // "drag-drop" carries the widget, the drag, then the drop's x and y.
  if (self->view_ && n_params >= 4 && g_value_get_object(&params[0]) == self->view_) {
    const gint x = g_value_get_int(&params[2]);
    const gint y = g_value_get_int(&params[3]);
    guarded("the drop", [self, x, y] { self->commit_drop(x, y); });
  }
  return TRUE;  // stay installed
}

void MainWindow::commit_drop(gint x, gint y) {
  std::vector<std::filesystem::path> paths = std::move(pending_drop_);
  pending_drop_.clear();
  drag_told_ = false;
  if (clear_drop_source_) {
    g_source_remove(clear_drop_source_);
    clear_drop_source_ = 0;
  }
  if (paths.empty()) return;
  // The core queues the files first, so the page finds them when it hears of the drop.
  on_files_dropped(paths);
  bridge_->emit("drag-drop", file_drag_payload(x, y, &paths));
}

}  // namespace vellumark
