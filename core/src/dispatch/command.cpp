/*
 * Builds the reply envelopes the page's bridge reads, and the one-shot ending of a command that
 * waits on the user. A Reply holds the whole {"ok":value} text, made either from a Json value or
 * by a callback that appends the value in place. text() recovers the value by cutting off the
 * prefix and the closing brace. Completion copies share one State. Its atomic flag lets only the
 * first finish() through, and its destructor answers "the request was dropped" if none came.
 */
#include "dispatch/command.h"

#include <atomic>

#include "json/json.h"

namespace vellumark {

namespace {

// The envelope's start before a value; the page's bridge reads the key and settles its promise
// with what follows.
constexpr std::string_view kValueStart = R"({"ok":)";

}  // namespace

Reply::Reply(const Json& value) : envelope_(kValueStart) {
  append_compact(envelope_, value);
  envelope_.push_back('}');
}

Result<Reply> Reply::write(const std::function<Result<void>(std::string& text)>& write) {
  Reply reply;
  reply.envelope_ = kValueStart;
  // On failure the partly written envelope goes away with the local reply, so no half-written text
  // reaches the page.
  if (auto written = write(reply.envelope_); !written) return fail(written.error());
  reply.envelope_.push_back('}');
  return reply;
}

Json Reply::value() const { return Json::parse(text()); }

std::string_view Reply::text() const {
  // For an envelope of {"ok":42} (9 bytes) and a 6-byte prefix, this is substr(6, 9 - 6 - 1),
  // which is "42".
  return std::string_view(envelope_).substr(kValueStart.size(),
                                            envelope_.size() - kValueStart.size() - 1);
}

std::string failure_envelope(const Failure& failure) {
  std::string text = R"({"err":)";
  append_compact(text, Json(failure.text));
  text.push_back('}');
  return text;
}

struct Completion::State {
  explicit State(std::function<void(Step)> finish) : finish(std::move(finish)) {}

  std::function<void(Step)> finish;
  std::atomic<bool> finished{false};

  ~State() {
    // This is the same flag finish() sets, so the destructor answers only when no copy ever handed
    // over a step.
    if (!finished.exchange(true)) {
      finish([]() -> Result<Reply> { return fail("the request was dropped"); });
    }
  }
};

Completion::Completion(std::function<void(Step)> finish)
    : state_(std::make_shared<State>(std::move(finish))) {}

void Completion::finish(Step step) const {
  // exchange returns the earlier value, so a later or racing finish() returns without running its
  // step.
  if (state_->finished.exchange(true)) return;
  state_->finish(std::move(step));
}

}  // namespace vellumark
