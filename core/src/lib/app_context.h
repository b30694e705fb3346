#pragma once
// The application handle that command bodies receive: where the program keeps its files and the
// services that touch the outside world. Built once by the program (or by a test) and shared by
// all commands; every member is safe to use from the command worker and the task pool.

#include <filesystem>

#include "base/clock.h"
#include "lib/pickers.h"

namespace vellumark {

class PrinterService;

struct AppContext {
  // $XDG_DATA_HOME/ru.vellumark.desktop: database, settings, documents, outputs, backups, packs.
  // Not created at start-up; the first command that needs it creates it (mode 0700).
  std::filesystem::path app_data_dir;
  // $XDG_STATE_HOME/ru.vellumark.desktop: the web view's storage and downloaded updates.
  std::filesystem::path local_data_dir;
  // The time source.
  const Clock* clock = nullptr;
  // The native file and folder dialogs (the shell's; FakePickers in tests).
  PickerService* pickers = nullptr;
  // The printers and the user's default printer (CupsPrinters; FakePrinters in tests).
  PrinterService* printers = nullptr;
};

}  // namespace vellumark
