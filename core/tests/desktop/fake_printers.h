#pragma once
// FakePrinters keeps a printer list in memory and answers as a print server would: the switch
// flags the named printer as the default and returns the one flagged before; a name that names
// no printer changes nothing. `failure`, when set, is every call's answer.

#include <optional>
#include <string>
#include <vector>

#include "desktop/printers.h"

namespace vellumark {

class FakePrinters final : public PrinterService {
 public:
  std::vector<PrinterInfo> printers;     // the list, in order; edit before the calls
  std::optional<std::string> failure;    // when set, every call fails with it
  std::vector<std::string> switched_to;  // the names of every switch asked for, in order

  Result<std::vector<PrinterInfo>> query_printers() override {
    if (failure) return fail(*failure);
    return printers;
  }
  Result<std::optional<std::string>> set_default_printer(const std::string& name) override {
    switched_to.push_back(name);
    if (failure) return fail(*failure);
    std::optional<std::string> previous;
    bool known = false;
    for (const PrinterInfo& p : printers) {
      if (!previous && p.is_default) previous = p.name;
      known = known || p.name == name;
    }
    if (known) {
      for (PrinterInfo& p : printers) p.is_default = p.name == name;
    }
    return previous;
  }
};

}  // namespace vellumark
