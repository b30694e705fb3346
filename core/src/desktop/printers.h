#pragma once
// The printers the program can print on and the user's default printer, behind a small
// interface so that the printer commands are tested without a print server (FakePrinters) and
// the real service (CupsPrinters) is proven against a real one.

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "model/records.h"

namespace vellumark {

// THREAD SAFETY: calls may come from the command worker and must not overlap (the worker runs
// one command at a time).
class PrinterService {
 public:
  virtual ~PrinterService() = default;
  // Every printer in the print server's order; the one that print dialogs preselect for this
  // user is flagged as the default. No printers is an empty list; a failure carries the text.
  virtual Result<std::vector<PrinterInfo>> query_printers() = 0;
  // Makes the printer named exactly `name` this user's default and returns the printer that was
  // the default before (nullopt when none was). A name that names no printer changes nothing
  // and still returns the previous default. Only this user's choice changes, never the print
  // server's own default; choosing the server's default clears the user's own choice.
  virtual Result<std::optional<std::string>> set_default_printer(const std::string& name) = 0;
};

}  // namespace vellumark
