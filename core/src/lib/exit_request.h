#pragma once
// Ending the program from a command. The request goes through the window's close path, as the
// close button does, so the page first sends the edits still waiting for their autosave.

namespace vellumark {

// The shell's (FakeExitRequest in command tests).
// THREAD SAFETY: callable from any thread.
class ExitRequest {
 public:
  virtual ~ExitRequest() = default;
  // Asks the program to end with exit code `code`. Returns at once; the window closes and the
  // program ends later, on the main thread.
  virtual void request_exit(int code) = 0;
};

}  // namespace vellumark
