// The program: clears the environment of what it must not inherit, makes sure it is the only
// Vellumark on its data folder, starts GTK and runs the window until it closes. Start-up touches no
// database, settings or network: everything after it happens because the page asks.

#include <gtk/gtk.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/app_context.h"
#include "app/app_folders.h"
#include "app/folder_grants.h"
#include "app/folder_privacy.h"
#include "app/server_origin.h"
#include "app/single_instance.h"
#include "base/clock.h"
#include "base/log_line.h"
#include "desktop/cups_printers.h"
#include "desktop/gio_opener.h"
#include "shell/gtk_pickers.h"
#include "shell/instance_bus.h"
#include "shell/shell_app.h"
#include "shell/start_refusal.h"
#include "updater/installer_start.h"
#include "web/debug_server_env.h"
#include "web/network_trust.h"

namespace {

// How long a second start waits for the lock when the running program cannot be raised: it may
// be ending (saving the last edits) after its window closed, or still starting.
constexpr std::chrono::seconds kLockGrace{5};

// Asks the program holding the data folder to show its window.
vellumark::Result<void> raise_holder(const vellumark::FileIdentity& folder) {
  return vellumark::raise_running_instance(vellumark::instance_bus_name(folder));
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread, and before WebKit's processes start with it: nothing written from here on
  // is open to other users. Programs started for the broker get the user's own mask back.
  const mode_t user_mask = vellumark::make_new_files_private();

  // The executable's path now, before an update's installer may replace the file: the program
  // starts again from this path once the installer is done.
  std::error_code ignored;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ignored);

  vellumark::ShellOptions options;
#ifdef VELLUMARK_AUTOMATION
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
  }
#endif
  // Before any thread exists: no inspector port unless a local WebDriver asked for it.
  for (std::string_view name : vellumark::kInspectorVariables) {
    std::string variable(name);
    const char* value = std::getenv(variable.c_str());
    if (value && !vellumark::keep_inspector_variable(options.automation, value)) {
      unsetenv(variable.c_str());
    }
  }

  // A test build's server named wrongly would send the tests' requests elsewhere: it ends the
  // start rather than be ignored.
  vellumark::Result<std::string> server_origin = vellumark::server_origin();
  if (!server_origin) {
    std::fprintf(stderr, "error while running Vellumark: %s\n",
                 server_origin.error().trail.c_str());
    return vellumark::kStartFailure;
  }

  vellumark::AppFolders folders = vellumark::app_folders();
  // Held until the process ends; taken before anything can touch the data.
  auto instance = vellumark::claim_instance(folders.app_data_dir, raise_holder, kLockGrace);
  if (!instance) {
    std::fprintf(stderr, "error while running Vellumark: %s\n", instance.error().trail.c_str());
    return vellumark::kStartFailure;
  }
  using Outcome = vellumark::InstanceClaim::Outcome;
  if (instance->outcome == Outcome::raised) return 0;  // the running program shows its window
  if (instance->outcome == Outcome::refused) {
    vellumark::write_log_line("vellumark: the running program's window was not brought forward: ",
                              instance->reason->trail);
    vellumark::tell_start_refusal(
        &argc, &argv,
        vellumark::running_elsewhere_text(folders.app_data_dir, instance->reason->text));
    return vellumark::kStartFailure;
  }
  const vellumark::InstanceLock& data_folder_lock = *instance->lock;
  options.bus_name = vellumark::instance_bus_name(data_folder_lock.folder());
  vellumark::keep_program_folders_private(folders);

  if (!gtk_init_check(&argc, &argv)) {
    const char* display = gdk_get_display_arg_name();
    std::fprintf(stderr, "error while running Vellumark: cannot open display%s%s\n",
                 display ? ": " : "", display ? display : "");
    return vellumark::kStartFailure;
  }
  // GTK set the user's locale; numbers are always read and written with a dot.
  std::setlocale(LC_NUMERIC, "C");

  vellumark::SystemClock clock;
  vellumark::GtkPickers pickers;
  vellumark::CupsPrinters printers;
  vellumark::GioOpener opener(user_mask);
  vellumark::LauncherStarter installer_starter(executable);
  vellumark::FolderGrants folder_grants;
  vellumark::AppContext app;
  app.app_data_dir = folders.app_data_dir;
  app.data_folder_lock = &data_folder_lock;
  app.local_data_dir = folders.local_data_dir;
  app.clock = &clock;
  app.pickers = &pickers;
  app.printers = &printers;
  app.opener = &opener;
  app.server_origin = *server_origin;
  app.http = vellumark::program_http_options();
  app.installer_starter = &installer_starter;
  app.folder_grants = &folder_grants;
  return vellumark::run_shell(app, options);
}
