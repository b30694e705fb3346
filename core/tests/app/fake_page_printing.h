#pragma once
// FakePagePrinting prints nothing: it records the printer each print was asked for and answers
// with a set outcome, at once or, with `hold` set, when the test ends the print (as a broker who
// has not yet pressed "Печать").

#include <mutex>
#include <string>
#include <vector>

#include "app/page_printing.h"

namespace vellumark {

class FakePagePrinting final : public PagePrinting {
 public:
  Result<PrintOutcome> answer = PrintOutcome::printed;  // what each print ends with
  bool hold = false;                                    // keep prints open until end_open()

  void print_page(const std::string& printer, PrintedFn printed) override {
    Result<PrintOutcome> now;
    {
      std::lock_guard hold_lock(mutex_);
      printers_.push_back(printer);
      if (hold) {
        open_.push_back(std::move(printed));
        return;
      }
      now = answer;
    }
    printed(std::move(now));
  }

  // The printer of every print asked for, in order.
  std::vector<std::string> printers() {
    std::lock_guard hold_lock(mutex_);
    return printers_;
  }
  // How many prints are open now.
  std::size_t open_count() {
    std::lock_guard hold_lock(mutex_);
    return open_.size();
  }
  // Ends every open print with `outcome`.
  void end_open(const Result<PrintOutcome>& outcome) {
    std::vector<PrintedFn> open;
    {
      std::lock_guard hold_lock(mutex_);
      open.swap(open_);
    }
    for (PrintedFn& printed : open) printed(outcome);
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> printers_;
  std::vector<PrintedFn> open_;
};

}  // namespace vellumark
