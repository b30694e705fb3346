#include "shell/ending_signals.h"

#include <glib-unix.h>
#include <signal.h>

#include "shell/callback_guard.h"

namespace vellumark {

EndingSignals::EndingSignals(std::function<void()> close) : close_(std::move(close)) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    sources_.push_back(g_unix_signal_add(
        signal_number,
        [](gpointer data) -> gboolean {
          auto* self = static_cast<EndingSignals*>(data);
          guarded("the window's close on an ending signal", [self] { self->close_(); });
          return G_SOURCE_CONTINUE;
        },
        this));
  }
}

EndingSignals::~EndingSignals() {
  // GLib puts a signal's default action back once its last source is gone.
  for (guint source : sources_) g_source_remove(source);
}

}  // namespace vellumark
