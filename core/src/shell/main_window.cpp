#include "shell/main_window.h"

#include <libsoup/soup.h>

#include "json/json.h"
#include "lib/asset_server.h"
#include "lib/build_config.h"
#include "lib/network_trust.h"
#include "lib/window_events.h"
#include "shell/app_address.h"
#include "shell/app_icon.h"

namespace vellumark {
namespace {

constexpr int kDefaultWidth = 1440;
constexpr int kDefaultHeight = 900;
constexpr int kMinWidth = 1100;
constexpr int kMinHeight = 700;
// How long a page may take to let the window close before a new close request overrides it, and
// before a requested exit closes the window without waiting for the page any longer.
constexpr gint64 kUnansweredCloseUs = 2 * G_USEC_PER_SEC;
constexpr guint kUnansweredCloseMs = 2000;
// Tells the page it is going away, as leaving it does; the page sends its waiting edits then.
constexpr const char* kPageLeavingScript =
    "window.dispatchEvent(new PageTransitionEvent('pagehide', {persisted: false}));";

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

// A test build's web view trusts the certificates of the tests' loopback servers; WebKit's
// network process takes no certificate authority, only certificates allowed per host. A release
// build compiles none of it.
void trust_test_servers(WebKitWebContext* context) {
  if constexpr (kTestBuild) {
    std::optional<WebViewTestTrust> trust = web_view_test_trust();
    if (!trust) return;
    GError* error = nullptr;
    GList* certificates =
        g_tls_certificate_list_new_from_file(trust->certificate_file.c_str(), &error);
    if (error) {
      g_printerr("the test certificates %s are not trusted: %s\n", trust->certificate_file.c_str(),
                 error->message);
      g_error_free(error);
    }
    for (GList* item = certificates; item != nullptr; item = item->next) {
      for (const std::string& host : trust->hosts) {
        webkit_web_context_allow_tls_certificate_for_host(context, G_TLS_CERTIFICATE(item->data),
                                                          host.c_str());
      }
    }
    g_list_free_full(certificates, g_object_unref);
  }
}

}  // namespace

MainWindow::MainWindow(GtkApplication* application, const AppContext& app, Dispatcher& dispatcher,
                       const ShellOptions& options)
    : policy_(content_security_policy(kServerOrigin)), automation_(options.automation) {
  // The web view's storage lives in the local data folder, never in WebKit's default under $HOME,
  // so the page's localStorage survives restarts where the program keeps its state.
  std::string data_dir = (app.local_data_dir / "webview").string();
  std::string cache_dir = (app.local_data_dir / "webview-cache").string();
  GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  trust_test_servers(context_.get());

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  webkit_web_context_register_uri_scheme(context_.get(), std::string(kAppScheme).c_str(), serve,
                                         this, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                              std::string(kAppScheme).c_str());

  downloads_ = std::make_unique<PageDownloads>(context_.get(), app.pickers);

  content_manager_.reset(webkit_user_content_manager_new());
  bridge_ = std::make_unique<Bridge>(content_manager_.get(), dispatcher);
#ifdef VELLUMARK_AUTOMATION
  bench_hook_ = BenchHook::from_environment(
      content_manager_.get(), [application] { g_application_quit(G_APPLICATION(application)); });
#endif

  window_ = GTK_WINDOW(gtk_application_window_new(application));
  gtk_widget_set_name(GTK_WIDGET(window_), "main");
  gtk_window_set_title(window_, "Веллумарк");
  use_app_icon(window_);
  gtk_window_set_default_size(window_, kDefaultWidth, kDefaultHeight);
  gtk_window_set_resizable(window_, TRUE);
  GdkGeometry hints{};
  hints.min_width = kMinWidth;
  hints.min_height = kMinHeight;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                       "user-content-manager", content_manager_.get(),
                                       "is-controlled-by-automation",
                                       options.automation ? TRUE : FALSE, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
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
  webkit_web_view_load_uri(view_, std::string(kAppPrefix).append("index.html").c_str());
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
          if (self->window_) gtk_widget_destroy(GTK_WIDGET(self->window_));
          return G_SOURCE_REMOVE;
        },
        this);
  }
  ask_page_to_close();
}

void MainWindow::serve(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_app_address(uri)) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown address");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  AssetResponse answer = serve_asset(self->assets_, uri, kAppOrigin, self->policy_);
  auto* body = new std::string(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer text) { delete static_cast<std::string*>(text); },
      body);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  gint64 size = static_cast<gint64>(g_bytes_get_size(bytes));
  g_bytes_unref(bytes);

  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", answer.allow_origin.c_str());
  if (answer.content_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                answer.content_security_policy->c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

gboolean MainWindow::decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      // WebKit does not say here whether the top frame or a frame inside the page navigates, so
      // addresses the page makes itself pass for now; the top frame is judged at its response.
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      std::string_view address = uri ? uri : "";
      // Links to the outside world are opened by a command of the page, never inside this window.
      if (is_app_address(address) || is_page_made_address(address)) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // The window itself shows nothing but the application: a data: or blob: document is
      // refused here before it replaces the page.
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
      const char* uri =
          webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      if (is_app_address(uri ? uri : "")) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void MainWindow::drag_data_received(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data,
                                    guint, guint, gpointer self_data) {
  auto* self = static_cast<MainWindow*>(self_data);
  gchar** uris = gtk_selection_data_get_uris(data);
  if (!uris) return;
  std::vector<std::filesystem::path> paths;
  for (gchar** uri = uris; *uri; ++uri) {
    GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr));
    if (path) paths.emplace_back(path.get());
  }
  g_strfreev(uris);
  if (self->clear_drop_source_) {
    g_source_remove(self->clear_drop_source_);
    self->clear_drop_source_ = 0;
  }
  self->pending_drop_ = std::move(paths);
  // WebKit asks for the data when the drag enters, at its first motion; the page hears of a drag
  // of local files once, at the position of that motion.
  if (!self->drag_told_ && !self->pending_drop_.empty()) {
    self->drag_told_ = true;
    self->bridge_->emit("drag-enter",
                        file_drag_payload(self->drag_x_, self->drag_y_, &self->pending_drop_));
  }
}

gboolean MainWindow::drag_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint,
                                 gpointer self_data) {
  auto* self = static_cast<MainWindow*>(self_data);
  self->drag_x_ = x;
  self->drag_y_ = y;
  if (self->drag_told_) self->bridge_->emit("drag-over", file_drag_payload(x, y));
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
          window->bridge_->emit("drag-leave", Json::object());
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
    self->commit_drop(g_value_get_int(&params[2]), g_value_get_int(&params[3]));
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
