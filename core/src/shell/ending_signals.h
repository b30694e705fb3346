#pragma once
// The signals that ask a program to end (SIGTERM at a logout or shutdown, SIGHUP when its terminal
// closes, SIGINT for Ctrl+C) end this one through the window's close path, as the close button
// does: the page sends the edits still waiting for their autosave, the dispatcher answers them,
// and only then does the process end. Left to their default action, they would end it at once and
// lose those edits.
//
// Threads: built, used and destroyed on the GTK main thread; the signals are handled on its loop.

#include <glib.h>

#include <functional>
#include <vector>

namespace vellumark {

class EndingSignals {
 public:
  // From now on each of the signals runs `close` on the main loop (every time it comes).
  explicit EndingSignals(std::function<void()> close);
  // The signals' default actions come back.
  ~EndingSignals();
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;

 private:
  std::function<void()> close_;
  std::vector<guint> sources_;
};

}  // namespace vellumark
