#pragma once
// The application handle that command bodies receive: where the program keeps its files and the
// services that touch the outside world. Built once by the program (or by a test) and shared by
// all commands; every member is safe to use from the command worker and the task pool. Neither
// copied nor moved.

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>

#include "app/app_folders.h"
#include "app/build_config.h"
#include "app/exit_request.h"
#include "app/page_printing.h"
#include "app/pickers.h"
#include "base/clock.h"
#include "desktop/opener.h"
#include "net/http_client.h"
#include "ocr/ocr_environment.h"
#include "updater/installer_start.h"

namespace vellumark {

class FolderGrants;
class InstanceLock;
class PrinterService;

struct AppContext {
  // $XDG_DATA_HOME/ru.vellumark.desktop: database, settings, documents, outputs, backups, packs.
  // Not created at start-up; the first command that needs it creates it (mode 0700).
  std::filesystem::path app_data_dir;
  // The program's lock on that folder (app/single_instance.h), held while it runs; when set, the
  // folder is used only while `app_data_dir` still names the locked folder. Tests and tools that
  // hold no lock leave it unset.
  const InstanceLock* data_folder_lock = nullptr;
  // $XDG_STATE_HOME/ru.vellumark.desktop: the web view's storage and downloaded updates.
  std::filesystem::path local_data_dir;
  // The time source.
  const Clock* clock = nullptr;
  // The native file and folder dialogs (the shell's; FakePickers in tests).
  PickerService* pickers = nullptr;
  // The printers and the user's default printer (CupsPrinters; FakePrinters in tests).
  PrinterService* printers = nullptr;
  // The window's print of its page (WindowPrinting, set by the shell while its window runs;
  // FakePagePrinting in tests). Without one no page can be printed.
  PagePrinting* page_printing = nullptr;
  // The folders chosen for the package export in this run. Without it nothing can be exported.
  FolderGrants* folder_grants = nullptr;
  // The process environment as commands see it (PATH, TESSERACT_PATH, ...).
  EnvLookup env = process_env;
  // Where text recognition looks for its programs, and how long one run may take.
  OcrSettings ocr;
  // The desktop's file manager and handlers (GioOpener; FakeOpener in tests). Without one every
  // opening that passes its checks fails as having opened nothing.
  Opener* opener = nullptr;
  // The maker's server origin: the build's, or a test build's tests' own (app/server_origin.h).
  // The update check and the bank-pack shelf fall back on addresses there.
  std::string server_origin{kServerOrigin};
  // How the HTTP clients of the update check and the bank-pack shelf are made. A test build may
  // trust its loopback servers' certificate authority here (program_http_options).
  HttpClientOptions http;
  // Runs a verified installer once the program has ended (LauncherStarter; FakeInstallerStarter
  // in tests). Without one no installer can start.
  InstallerStarter* installer_starter = nullptr;
  // Ends the program through the window's close path, so waiting edits are saved first
  // (WindowExit, set by the shell while its window runs; FakeExitRequest in tests). Without one,
  // no command can end the program.
  ExitRequest* exit_request = nullptr;

  // THREAD SAFETY: the three below order the program's own work on its folders between the command
  // worker and the task pool.
  // Whether this session has removed what killed writes of earlier sessions left in its folders;
  // done once, at the first opening of storage (clear_leftovers in app/app_storage.h).
  mutable std::once_flag leftovers_cleared;
  // Whether this session has taken back the imports that earlier sessions left unfinished; done
  // once, at the first opening of storage that succeeds (open_storage in app/app_storage.h).
  mutable std::once_flag unfinished_imports_removed;
  // Held while an installer downloads into the updates folder, so that the clearing of leftovers
  // never removes a download under way.
  mutable std::mutex updates_lock;

  // THREAD SAFETY: written by the command worker, read by the task pool.
  // Whether a check of the database before its schema steps is under way, for the start screen
  // (database_check_notice() in app/app_storage.h).
  mutable std::atomic<bool> database_check_under_way{false};
};

}  // namespace vellumark
