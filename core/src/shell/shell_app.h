#pragma once
// The window of the program: one GtkApplication ("ru.vellumark.desktop") with one window "main"
// holding the web view that shows the carried user interface.

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "app/app_context.h"
#include "base/result.h"
#include "dispatch/dispatcher.h"

namespace vellumark {

class MainWindow;

struct ShellOptions {
  // Started by a WebDriver with --automation (only in builds with the automation entry): the web
  // context accepts an automation session, which drives the main view.
  bool automation = false;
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
// must be initialised already, and the caller holds the instance lock. Should another program
// own the application's name on the session bus, it is asked to show its window and 0 is given.
int run_shell(AppContext& app, const ShellOptions& options);
// The same with the window built by `make_window`.
int run_shell(AppContext& app, const ShellOptions& options, const WindowFactory& make_window);

// Asks the program that runs as "ru.vellumark.desktop" on the session bus to bring its window to
// the front (the GtkApplication's own activation). Fails with the bus's text when there is no
// session bus or no program answers within a few seconds. Needs no display.
Result<void> raise_running_instance();

}  // namespace vellumark
