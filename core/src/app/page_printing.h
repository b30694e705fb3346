#pragma once
// The window's print of its own page, behind a small interface so that the print command is
// tested without a window (FakePagePrinting) and the real one (WindowPrinting) lives in the shell.
// The window, not the page, knows when a print has really ended: the page's own print returns at
// once whenever the page still loads anything, long before the dialog has even opened.

#include <functional>
#include <string>

#include "base/result.h"

namespace vellumark {

// How a print of the page ended.
enum class PrintOutcome {
  printed,    // the whole job was handed to the print system
  cancelled,  // the broker closed the print dialog without printing
};

// Receives a print's end. It must return quickly: the real window calls it on its loop.
using PrintedFn = std::function<void(Result<PrintOutcome>)>;

// THREAD SAFETY: print_page may be called from any thread and returns at once, without waiting
// for the broker; `printed` is called exactly once, when the print has ended (on the thread that
// runs the window's loop) or at once when no print can start.
class PagePrinting {
 public:
  virtual ~PagePrinting() = default;
  // Opens the print dialog over the window's page with the printer named `printer` chosen in it
  // (the dialog's own choice when empty or not found) and prints the page as it shows in print.
  // A print that cannot start, or fails, gives its text.
  virtual void print_page(const std::string& printer, PrintedFn printed) = 0;
  // Called once the window's loop has ended: a print still waiting answers as failed, and so
  // does every later call, so no request waits for a loop that no longer runs.
  virtual void shut_down() {}
};

}  // namespace vellumark
