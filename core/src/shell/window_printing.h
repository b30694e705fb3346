#pragma once
// The window's print of its page (app/page_printing.h): WebKit's print operation over the main
// view, its GTK print dialog opened with the chosen printer selected. The print ends when WebKit
// has handed the whole job to the print system, when it failed, or when the broker closed the
// dialog, and only then is the command answered: the page switches the default printer back
// after that answer, however long the dialog took to open on a busy machine.
//
// THREAD SAFETY: print_page and shut_down may be called from any thread; the dialog and the print
// operation live on the GTK main thread. One print runs at a time.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/page_printing.h"

namespace vellumark {

class WindowPrinting final : public PagePrinting {
 public:
  // The window and the view to print, looked up on the main thread when a print starts; both
  // nullptr when the window is gone.
  using Target = std::function<std::pair<GtkWindow*, WebKitWebView*>()>;

  explicit WindowPrinting(Target target);
  ~WindowPrinting() override;
  WindowPrinting(const WindowPrinting&) = delete;
  WindowPrinting& operator=(const WindowPrinting&) = delete;

  void print_page(const std::string& printer, PrintedFn printed) override;
  void shut_down() override;

  // The shared part of the prints: their target and the answers still owed.
  struct State;

 private:
  std::shared_ptr<State> state_;  // the posted prints hold only a weak reference
};

}  // namespace vellumark
