#pragma once
// The window of the program: one GtkApplication ("ru.vellumark.desktop") with one window "main"
// holding the web view that shows the carried user interface. The application is not made unique
// by its identifier on the session bus: one program runs per data folder, which the data folder's
// lock decides (app/single_instance.h), so programs on different data folders each show their own
// window; a second start on the same data folder reaches the running program under the data
// folder's own name on the bus (shell/instance_bus.h).

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "app/app_context.h"
#include "base/result.h"
#include "dispatch/dispatcher.h"

namespace vellumark {

class MainWindow;

struct ShellOptions {
  // Started by a WebDriver with --automation (only in builds with the automation entry): the web
  // context accepts an automation session, which drives the main view.
  bool automation = false;
  // The name under which the program answers on the session bus a second start on its data
  // folder that asks for its window (instance_bus_name()); empty: it answers none.
  std::string bus_name;
};

// The exit code of a start that failed; its message went to the standard error stream, each
// starting with "error while running Vellumark: ".
inline constexpr int kStartFailure = 101;

// Builds the window "main" of `application`; throws when it cannot.
using WindowFactory =
    std::function<std::unique_ptr<MainWindow>(GtkApplication* application, AppContext& app,
                                              Dispatcher& dispatcher, const ShellOptions& options)>;

// The real window.
std::unique_ptr<MainWindow> make_main_window(GtkApplication* application, AppContext& app,
                                             Dispatcher& dispatcher, const ShellOptions& options);

// Runs the application until its window closes; returns the process exit code: 0 on a normal
// end, kStartFailure when the application cannot register or its window cannot be built. GTK
// must be initialised already, and the caller holds the data folder's lock. A program that cannot
// take its name on the session bus runs all the same (a second start then cannot bring its window
// forward, and says so); a line on the standard error stream tells why.
int run_shell(AppContext& app, const ShellOptions& options);
// The same with the window built by `make_window`.
int run_shell(AppContext& app, const ShellOptions& options, const WindowFactory& make_window);

}  // namespace vellumark
