#pragma once
// The printers of the CUPS server that libcups reaches (CUPS_SERVER, client.conf or the local
// scheduler), and the user's default printer kept in the user's lpoptions file.

#include "desktop/printers.h"

namespace vellumark {

class CupsPrinters final : public PrinterService {
 public:
  // Failure: "не удалось получить список принтеров: {CUPS's text}", and for a server that
  // cannot be reached "не удалось получить список принтеров: служба печати CUPS не отвечает
  // ({CUPS's text})".
  Result<std::vector<PrinterInfo>> query_printers() override;
  // The choice is written as the "Default" entry of the user's lpoptions, the file the print
  // dialogs read; the server's default is never touched. Choosing the server's own default
  // removes the entry instead of pinning the printer, so a later change of the server's default
  // reaches this user again. Failure: the list's failure (nothing is changed), or
  // "не удалось сменить принтер по умолчанию: {reason}" when lpoptions cannot be written.
  Result<std::optional<std::string>> set_default_printer(const std::string& name) override;
};

}  // namespace vellumark
