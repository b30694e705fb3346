#pragma once
// The one guard of the shell's callbacks. GTK, WebKit and GLib call the shell from C, and no
// exception may cross a C frame: one that reaches it ends the program. Every callback body that
// can throw (building JSON or texts, a call into the core) runs inside guarded(), which catches
// everything, writes the line "<what> failed: <reason>" to the standard error stream and gives
// the callback's safe answer instead. A safe answer fails closed: a navigation that could not be
// judged is refused, a download that could not be set up is cancelled, a request that could not
// be served is answered with an error.
//
// Threads: any; the line goes out through g_printerr.

#include <glib.h>

#include <exception>
#include <type_traits>

namespace vellumark {

// Writes the diagnostic line of a callback body that failed.
inline void report_callback_failure(const char* what, const char* reason) noexcept {
  g_printerr("%s failed: %s\n", what, reason);
}

// Runs `body` and gives its value; should it throw, writes the diagnostic line naming `what` (a
// short noun phrase: "the drop") and gives `fallback` instead.
template <typename Body>
std::invoke_result_t<Body&> guarded(const char* what,
                                    std::type_identity_t<std::invoke_result_t<Body&>> fallback,
                                    Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    report_callback_failure(what, e.what());
  } catch (...) {
    report_callback_failure(what, "unknown exception");
  }
  return fallback;
}

// Runs `body`, which gives nothing; should it throw, writes the diagnostic line naming `what` and
// then runs `fail_closed`, the callback's safe end (cancelling what it could not finish, say),
// which must not throw.
template <typename FailClosed, typename Body>
requires std::is_invocable_v<FailClosed&> && std::is_void_v<std::invoke_result_t<Body&>>
void guarded(const char* what, FailClosed&& fail_closed, Body&& body) noexcept {
  const bool done = guarded(what, false, [&body] {
    body();
    return true;
  });
  if (!done) fail_closed();
}

// Runs `body`, which gives nothing; should it throw, writes the diagnostic line naming `what`.
template <typename Body>
void guarded(const char* what, Body&& body) noexcept {
  auto nothing = [] {};
  guarded(what, nothing, body);
}

}  // namespace vellumark
