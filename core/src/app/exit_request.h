#pragma once
// Ending the program from a command (the update installer's start): the program closes its window
// the way the user's close does, so the page's unload handlers send the edits still waiting for
// their autosave, and only then does the process end, with the code asked for. Behind a small
// interface so that the commands that end the program are tested without a window
// (FakeExitRequest); the real one (WindowExit) belongs to the window.

namespace vellumark {

// THREAD SAFETY: request_exit may be called from any thread, the command worker and the task pool
// included, and returns at once; the program ends later, on the window's loop.
class ExitRequest {
 public:
  virtual ~ExitRequest() = default;
  // Asks the program to end with exit code `code` (0 to 255). The window closes through its own
  // close path: the page runs its unload handlers, then the window goes; a page that has not let
  // it go within 2 seconds is closed anyway. The requests the page sent meanwhile are still
  // answered, and the process then ends with `code`. When the window's loop no longer runs, the
  // process ends with `code` as soon as the program's clean-up is done. Of several requests the
  // first one's code holds.
  virtual void request_exit(int code) = 0;
};

}  // namespace vellumark
