#pragma once
// The window of the program: one GtkApplication ("ru.vellumark.desktop") with one window "main"
// holding the web view that shows the carried user interface.

#include "lib/app_context.h"

namespace vellumark {

struct ShellOptions {
  // Started by a WebDriver with --automation (only in builds with the automation entry): the web
  // context accepts an automation session, which drives the main view.
  bool automation = false;
};

// Runs the application until its window closes; returns the process exit code (0 on a normal
// end). GTK must be initialised already. A second start hands over to the running instance,
// which raises its window, and returns 0.
int run_shell(AppContext& app, const ShellOptions& options);

}  // namespace vellumark
