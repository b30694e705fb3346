#pragma once
// The pieces of the application's window that do not depend on the commands behind it: the web
// context with its storage and the scheme that serves the carried interface, the window of its
// size, and the web view with its settings. The program's main window is built from them, and so
// is the benchmarks' floor window, which must look and load exactly like it.
//
// Threads: the GTK main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>
#include <string>

#include "web/embedded_assets.h"

namespace vellumark {

// The carried user interface, answered on the application's scheme with the page's headers
// (content type, the page's origin, and its content security policy with the pages' hashes), and
// with a documents folder the stored document pictures under "/document-files/".
class CarriedPages {
 public:
  // Without a documents folder (the benchmarks' floor window) no document picture is served.
  explicit CarriedPages(std::optional<std::filesystem::path> documents_root = std::nullopt);
  CarriedPages(const CarriedPages&) = delete;
  CarriedPages& operator=(const CarriedPages&) = delete;

  // Serves the scheme in `context`, a secure and CORS-enabled one; the pages outlive the context.
  void serve_in(WebKitWebContext* context);

 private:
  static void serve(WebKitURISchemeRequest* request, gpointer self);
  // Finishes `request` with its carried file or an error; should it throw, the request is still
  // unfinished.
  void finish(WebKitURISchemeRequest* request) const;

  EmbeddedAssets assets_{carried_asset_table()};
  std::string policy_;
  std::optional<std::filesystem::path> documents_root_;
};

// A new web context whose storage (the page's localStorage, its caches) lives under
// `local_data_dir`, never in WebKit's default under $HOME, and whose language is the page's
// Russian whatever the machine's locale (its date fields, navigator.language, Intl's default). A
// test build's context trusts the tests' loopback servers.
WebKitWebContext* new_app_web_context(const std::filesystem::path& local_data_dir);

// A new application window "main" of the program's title, icon, default and least size.
GtkWindow* new_app_window(GtkApplication* application);

// A new web view of `context` with the page's settings: no window opened by a script, no
// navigation gestures, tooltips that let the pointer through to the page. `automation` marks it
// as driven by a WebDriver session.
WebKitWebView* new_app_view(WebKitWebContext* context, WebKitUserContentManager* manager,
                            bool automation);

// The address of the application's first page.
std::string app_start_address();

}  // namespace vellumark
