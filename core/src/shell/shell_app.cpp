#include "shell/shell_app.h"

#include <webkit2/webkit2.h>

#include <cstdlib>
#include <memory>

#include "lib/app_storage.h"
#include "lib/command_table.h"
#include "lib/exit_request.h"
#include "shell/bridge.h"
#include "shell/gobject_ptr.h"
#include "shell/main_window.h"

namespace vellumark {
namespace {

constexpr const char* kApplicationId = "ru.vellumark.desktop";
// Where GApplication exports its activation on the bus: the identifier as a path.
constexpr const char* kApplicationPath = "/ru/vellumark/desktop";
constexpr int kRaiseTimeoutMs = 3000;

struct Shell {
  AppContext& app;
  ShellOptions options;
  const WindowFactory& make_window;
  Dispatcher dispatcher;
  std::unique_ptr<MainWindow> window;
  bool start_failed = false;  // the window could not be built; the exit code says so
  GtkApplication* application = nullptr;
  int exit_code = 0;  // what a command asked the program to end with (main thread only)
};

// How long a page may take to let the window close when a command ends the program, before the
// window closes without it.
constexpr guint kPageCloseWaitSeconds = 5;

// Ends the program for a command (an update about to install) through the window's close path,
// so the page sends its waiting edits first. Requests arrive on any thread and are carried out on
// the main thread while its loop runs.
class WindowExit final : public ExitRequest {
 public:
  // The shell to end; null once its loop has ended. Main thread only.
  void attach(Shell* shell) { shell_ = shell; }

  void request_exit(int code) override {
    post_to_main_thread([this, code] { close(code); });
  }

 private:
  void close(int code) {
    if (shell_ == nullptr) return;
    shell_->exit_code = code;
    GtkWindow* window = shell_->window ? shell_->window->window() : nullptr;
    if (window == nullptr) {
      g_application_quit(G_APPLICATION(shell_->application));
      return;
    }
    gtk_window_close(window);
    // A page that never lets the window close cannot keep the program alive: the window's own
    // rule closes it at a second request made a while after the first.
    g_timeout_add_seconds(
        kPageCloseWaitSeconds,
        [](gpointer data) -> gboolean {
          Shell* shell = static_cast<WindowExit*>(data)->shell_;
          if (shell != nullptr && shell->window && shell->window->window()) {
            gtk_window_close(shell->window->window());
          }
          return G_SOURCE_REMOVE;
        },
        this);
  }

  Shell* shell_ = nullptr;
};

#ifdef VELLUMARK_AUTOMATION
// The WebDriver's session drives the one main view; it gets no other window.
WebKitWebView* create_web_view_for_session(WebKitAutomationSession*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  return shell->window ? shell->window->view() : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "vellumark");
  webkit_application_info_set_version(info, VELLUMARK_VERSION_MAJOR, VELLUMARK_VERSION_MINOR,
                                      VELLUMARK_VERSION_PATCH);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(create_web_view_for_session), data);
}
#endif

void on_activate(GtkApplication* application, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (shell->window && shell->window->window()) {
    // A second start of the program: the running window comes to the front.
    shell->window->present();
    return;
  }
  try {
    shell->window = shell->make_window(application, shell->app, shell->dispatcher, shell->options);
  } catch (const std::exception& e) {
    g_printerr("error while running Vellumark: %s\n", e.what());
    shell->start_failed = true;
    g_application_quit(G_APPLICATION(application));
    return;
  } catch (...) {
    g_printerr("error while running Vellumark: the window could not be built\n");
    shell->start_failed = true;
    g_application_quit(G_APPLICATION(application));
    return;
  }
#ifdef VELLUMARK_AUTOMATION
  if (shell->options.automation) {
    WebKitWebContext* context = webkit_web_view_get_context(shell->window->view());
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), shell);
  }
#endif
}

}  // namespace

std::unique_ptr<MainWindow> make_main_window(GtkApplication* application, AppContext& app,
                                             Dispatcher& dispatcher, const ShellOptions& options) {
  return std::make_unique<MainWindow>(application, app, dispatcher, options);
}

int run_shell(AppContext& app, const ShellOptions& options, const WindowFactory& make_window) {
  // Declared first: it outlives the dispatcher, whose tasks may still ask for the end.
  WindowExit window_exit;
  struct Handover {  // the context does not keep pointing here once the shell is gone
    AppContext& app;
    ~Handover() {
      if (app.exit_request == window_exit) app.exit_request = nullptr;
    }
    ExitRequest* window_exit;
  } handover{app, &window_exit};
  if (app.exit_request == nullptr) app.exit_request = &window_exit;
  Shell shell{app, options, make_window,
              Dispatcher(app, command_table(), post_to_main_thread, 4, close_storage), nullptr};
  GObjectPtr<GtkApplication> application(
      gtk_application_new(kApplicationId, G_APPLICATION_DEFAULT_FLAGS));
  shell.application = application.get();
  window_exit.attach(&shell);
  g_signal_connect(application.get(), "activate", G_CALLBACK(on_activate), &shell);
  // Registered here rather than inside g_application_run, which would end with its own code 1.
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(application.get()), nullptr, &error)) {
    g_printerr("error while running Vellumark: cannot register the application: %s\n",
               error ? error->message : "unknown error");
    if (error) g_error_free(error);
    return kStartFailure;
  }
  // The program takes no options; only the program name goes to GApplication.
  char program[] = "vellumark";
  char* argv[] = {program, nullptr};
  int status = g_application_run(G_APPLICATION(application.get()), 1, argv);
  window_exit.attach(nullptr);
  // The loop has ended: a dialog still open can no longer answer, so it answers now as closed,
  // and the dispatcher (destroyed with `shell`) finishes the requests already received, such as
  // the edits the page sent while it closed.
  if (app.pickers) app.pickers->shut_down();
  if (shell.start_failed) return kStartFailure;
  return status != 0 ? status : shell.exit_code;
}

int run_shell(AppContext& app, const ShellOptions& options) {
  return run_shell(app, options, make_main_window);
}

Result<void> raise_running_instance() {
  GError* error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) {
    std::string reason = error ? error->message : "no session bus";
    if (error) g_error_free(error);
    return fail(reason);
  }
  GVariantBuilder platform;
  g_variant_builder_init(&platform, G_VARIANT_TYPE_VARDICT);
  // The launcher's startup notice lets the desktop hand the focus to the raised window.
  if (const char* startup = std::getenv("DESKTOP_STARTUP_ID"); startup && *startup) {
    g_variant_builder_add(&platform, "{sv}", "desktop-startup-id", g_variant_new_string(startup));
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), kApplicationId, kApplicationPath, "org.freedesktop.Application", "Activate",
      g_variant_new("(a{sv})", &platform), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
      kRaiseTimeoutMs, nullptr, &error);
  if (!reply) {
    std::string reason = error ? error->message : "no answer";
    if (error) g_error_free(error);
    return fail(reason);
  }
  g_variant_unref(reply);
  return {};
}

}  // namespace vellumark
