#include "shell/app_view.h"

#include <libsoup/soup.h>

#include <optional>

#include "app/build_config.h"
#include "shell/app_address.h"
#include "shell/app_icon.h"
#include "shell/callback_guard.h"
#include "shell/gobject_ptr.h"
#include "web/asset_server.h"
#include "web/document_files.h"
#include "web/network_trust.h"

namespace vellumark {
namespace {

constexpr int kDefaultWidth = 1440;
constexpr int kDefaultHeight = 900;
constexpr int kMinWidth = 1100;
constexpr int kMinHeight = 700;

// The language the page is written in. The web view takes its language from the machine's locale
// unless told otherwise, and its own controls follow it: a date field of a machine started in
// English reads "12/14/2026", and the page's dates beside it "14.12.2026".
constexpr const char* kPageLanguages[] = {"ru-RU", nullptr};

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

// GTK shows a page element's tooltip in a window of its own, placed right under the element, where
// it covers the next control of a column (the sidebar's next row): a click that came before the
// tooltip had gone landed on that window and was lost. A tooltip window therefore takes no pointer
// input: moves and clicks reach the page under it, whose next control then changes or hides the
// tooltip. GTK gives the window its whole area as input shape again whenever it shows or resizes
// it, so the empty shape is set after each.
void take_no_pointer_input(GtkWidget* window) {
  GdkWindow* surface = gtk_widget_get_window(window);
  if (surface == nullptr) return;
  cairo_region_t* nothing = cairo_region_create();
  gdk_window_input_shape_combine_region(surface, nothing, 0, 0);
  cairo_region_destroy(nothing);
}

// Answers nothing itself (the web view answers with the element's tooltip); it only sees to it
// that GTK's tooltip windows, made before GTK asks for a tooltip, let the pointer through.
gboolean pass_pointer_through_tooltips(GtkWidget*, gint, gint, gboolean, GtkTooltip*, gpointer) {
  static const char kMark[] = "vellumark-tooltip-passes-pointer";
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (gtk_window_get_type_hint(window) != GDK_WINDOW_TYPE_HINT_TOOLTIP) continue;
    if (g_object_get_data(G_OBJECT(window), kMark) != nullptr) continue;
    g_object_set_data(G_OBJECT(window), kMark, window);
    g_signal_connect_after(
        window, "map",
        G_CALLBACK(+[](GtkWidget* widget, gpointer) { take_no_pointer_input(widget); }), nullptr);
    g_signal_connect_after(window, "size-allocate",
                           G_CALLBACK(+[](GtkWidget* widget, GdkRectangle*, gpointer) {
                             take_no_pointer_input(widget);
                           }),
                           nullptr);
  }
  g_list_free(windows);
  return FALSE;
}

}  // namespace

CarriedPages::CarriedPages(std::optional<std::filesystem::path> documents_root)
    : policy_(content_security_policy(kServerOrigin)), documents_root_(std::move(documents_root)) {}

void CarriedPages::serve_in(WebKitWebContext* context) {
  const std::string scheme(kAppScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, this, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

void CarriedPages::serve(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<CarriedPages*>(data);
  // Every request is finished, the one that cannot be served with an error: left unfinished, the
  // page would wait for it for ever.
  guarded(
      "a carried page",
      [request] {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_FAILED, "the page could not be served");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
      },
      [self, request] { self->finish(request); });
}

void CarriedPages::finish(WebKitURISchemeRequest* request) const {
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_app_address(uri)) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown address");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const std::string path = request_path(uri);
  AssetResponse answer = documents_root_ && is_document_file_path(path)
                             ? serve_document_file(*documents_root_, path, kAppOrigin)
                             : serve_asset(assets_, uri, kAppOrigin, policy_);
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
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

WebKitWebContext* new_app_web_context(const std::filesystem::path& local_data_dir) {
  // The page's localStorage survives restarts where the program keeps its state.
  std::string data_dir = (local_data_dir / "webview").string();
  std::string cache_dir = (local_data_dir / "webview-cache").string();
  GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data.get());
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_set_preferred_languages(context, kPageLanguages);
  trust_test_servers(context);
  return context;
}

GtkWindow* new_app_window(GtkApplication* application) {
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(application));
  gtk_widget_set_name(GTK_WIDGET(window), "main");
  gtk_window_set_title(window, "Веллумарк");
  use_app_icon(window);
  gtk_window_set_default_size(window, kDefaultWidth, kDefaultHeight);
  gtk_window_set_resizable(window, TRUE);
  GdkGeometry hints{};
  hints.min_width = kMinWidth;
  hints.min_height = kMinHeight;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  return window;
}

WebKitWebView* new_app_view(WebKitWebContext* context, WebKitUserContentManager* manager,
                            bool automation) {
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager,
                   "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  g_signal_connect(view, "query-tooltip", G_CALLBACK(pass_pointer_through_tooltips), nullptr);
  return view;
}

std::string app_start_address() { return std::string(kAppPrefix).append("index.html"); }

}  // namespace vellumark
