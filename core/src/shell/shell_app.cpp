#include "shell/shell_app.h"

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/app_storage.h"
#include "commands/command_table.h"
#include "shell/bridge.h"
#include "shell/ending_signals.h"
#include "shell/gobject_ptr.h"
#include "shell/instance_bus.h"
#include "shell/main_window.h"
#include "shell/window_exit.h"
#include "shell/window_printing.h"
#ifdef VELLUMARK_AUTOMATION
#include "commands/automation_commands.h"
#endif

namespace vellumark {
namespace {

constexpr const char* kApplicationId = "ru.vellumark.desktop";

struct Shell {
  AppContext& app;
  ShellOptions options;
  const WindowFactory& make_window;
  Dispatcher dispatcher;
  std::unique_ptr<MainWindow> window;
  bool start_failed = false;  // the window could not be built; the exit code says so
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
  if (shell->window) {
    // A second start on the data folder asked (shell/instance_bus.h): the window comes forward.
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

// The program's commands, and in a program driven by a WebDriver the tests' own.
std::vector<CommandEntry> program_commands([[maybe_unused]] const ShellOptions& options) {
  std::vector<CommandEntry> table = command_table();
#ifdef VELLUMARK_AUTOMATION
  if (options.automation) {
    for (CommandEntry& entry : automation_command_table()) table.push_back(std::move(entry));
  }
#endif
  return table;
}

}  // namespace

std::unique_ptr<MainWindow> make_main_window(GtkApplication* application, AppContext& app,
                                             Dispatcher& dispatcher, const ShellOptions& options) {
  return std::make_unique<MainWindow>(application, app, dispatcher, options);
}

int run_shell(AppContext& app, const ShellOptions& options, const WindowFactory& make_window) {
  // The data folder's name on the session bus; outlives the application, whose signal gives it up.
  OwnedBusName folder_name;
  GObjectPtr<GtkApplication> application(
      gtk_application_new(kApplicationId, G_APPLICATION_NON_UNIQUE));
  std::unique_ptr<Shell> shell;
  // The window's own close, which lets the page send its waiting edits first; with no window
  // left, the end of the application's loop.
  const std::function<void()> close = [&shell, &application] {
    if (shell && shell->window && shell->window->window()) {
      shell->window->close_for_exit();
    } else {
      g_application_quit(G_APPLICATION(application.get()));
    }
  };
  // Outlives the shell, so that commands still finishing when the loop has ended may ask too.
  WindowExit ending(close);
  // A logout, a shutdown, a closed terminal or Ctrl+C end the program as the close button does;
  // held until the dispatcher has answered the page's last requests.
  const EndingSignals signals(close);
  // The page's prints go through the window's own print operation, which knows when they end.
  WindowPrinting printing([&shell]() -> std::pair<GtkWindow*, WebKitWebView*> {
    if (!shell || !shell->window) return {nullptr, nullptr};
    return {shell->window->window(), shell->window->view()};
  });
  ExitRequest* const earlier_exit = std::exchange(app.exit_request, &ending);
  PagePrinting* const earlier_printing = std::exchange(app.page_printing, &printing);
  struct RestoreServices {
    AppContext& app;
    ExitRequest* earlier_exit;
    PagePrinting* earlier_printing;
    ~RestoreServices() {
      app.exit_request = earlier_exit;
      app.page_printing = earlier_printing;
    }
  } restore_services{app, earlier_exit, earlier_printing};

  // Built in place: the dispatcher owns threads and cannot move.
  shell.reset(new Shell{
      app, options, make_window,
      Dispatcher(app, program_commands(options), post_to_main_thread, 4, close_storage), nullptr});
  g_signal_connect(application.get(), "activate", G_CALLBACK(on_activate), shell.get());
  // Registered here rather than inside g_application_run, which would end with its own code 1.
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(application.get()), nullptr, &error)) {
    g_printerr("error while running Vellumark: cannot register the application: %s\n",
               error ? error->message : "unknown error");
    if (error) g_error_free(error);
    return kStartFailure;
  }
  // A second start on the same data folder asks for the window under the folder's name; the
  // application's own activation answers (on_activate). Without a session bus there is nothing to
  // tell now: a second start finds none either, and it is that start which says, in its own
  // window, that the window could not be brought forward and why. A bus that does not give this
  // program the name is another matter: a second start reaches that bus and finds no one there.
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application.get()));
  if (!options.bus_name.empty() && bus) {
    if (Result<void> owned = folder_name.own(bus, options.bus_name); !owned) {
      g_printerr(
          "vellumark: a second start on this data folder will not find this window on the session "
          "bus, and will say that Vellumark is already open instead of bringing it forward: %s\n",
          owned.error().trail.c_str());
    }
  }
  // Once the window has gone there is nothing to bring forward: a start from then on waits for
  // the lock, which goes as this process ends, instead of asking a program that is ending.
  g_signal_connect(application.get(), "window-removed",
                   G_CALLBACK(+[](GtkApplication* application, GtkWindow*, gpointer name) {
                     if (gtk_application_get_windows(application) == nullptr) {
                       static_cast<OwnedBusName*>(name)->release();
                     }
                   }),
                   &folder_name);
  // The program takes no options; only the program name goes to GApplication.
  char program[] = "vellumark";
  char* argv[] = {program, nullptr};
  const int status = g_application_run(G_APPLICATION(application.get()), 1, argv);
  // Also when the window was never built.
  folder_name.release();
  // The loop has ended: a dialog still open can no longer answer, so it answers now as closed,
  // and the dispatcher (destroyed with the shell) finishes the requests already received, such as
  // the edits the page sent while it closed.
  if (app.pickers) app.pickers->shut_down();
  printing.shut_down();
  const bool start_failed = shell->start_failed;
  shell.reset();
  if (start_failed) return kStartFailure;
  return ending.requested_code().value_or(status);
}

int run_shell(AppContext& app, const ShellOptions& options) {
  return run_shell(app, options, make_main_window);
}

}  // namespace vellumark
