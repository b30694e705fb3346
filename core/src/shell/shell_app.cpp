#include "shell/shell_app.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "lib/command_table.h"
#include "lib/dispatcher.h"
#include "shell/bridge.h"
#include "shell/main_window.h"

namespace vellumark {
namespace {

struct Shell {
  AppContext& app;
  ShellOptions options;
  Dispatcher dispatcher;
  std::unique_ptr<MainWindow> window;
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
    shell->window =
        std::make_unique<MainWindow>(application, shell->app, shell->dispatcher, shell->options);
  } catch (const std::exception& e) {
    g_printerr("error while running Vellumark: %s\n", e.what());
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

int run_shell(AppContext& app, const ShellOptions& options) {
  Shell shell{app, options, Dispatcher(app, command_table(), post_to_main_thread), nullptr};
  GObjectPtr<GtkApplication> application(
      gtk_application_new("ru.vellumark.desktop", G_APPLICATION_DEFAULT_FLAGS));
  g_signal_connect(application.get(), "activate", G_CALLBACK(on_activate), &shell);
  // The program takes no options; only the program name goes to GApplication.
  char program[] = "vellumark";
  char* argv[] = {program, nullptr};
  int status = g_application_run(G_APPLICATION(application.get()), 1, argv);
  // The loop has ended: a dialog still open can no longer answer, so its task gives up, and the
  // dispatcher (destroyed with `shell`) finishes the requests already received, such as the
  // edits the page sent while it closed.
  if (app.pickers) app.pickers->shut_down();
  return status;
}

}  // namespace vellumark
