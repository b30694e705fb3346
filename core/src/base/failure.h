#pragma once
// A failure has two faces. Its `text` is what the broker reads in the window: Russian, saying
// what happened and what to do. Its `trail` is what the program's log keeps for whoever has to
// find out why: the steps that were under way, each "what on what", ending in the system's or the
// library's own words ("restore: copy /a/b.db to /c/x.part: Read-only file system (os error 30)").
//
// A failure is never turned into a plain text on its way up: that would drop the trail. There is
// no conversion to std::string; a layer passes the failure on whole, adds its step to the trail
// (within) or puts a prefix of its own before the text (prefixed).

#include <string>
#include <string_view>

namespace vellumark {

struct Failure {
  // A failure of the program's own: `text` is both what the broker reads and where the trail
  // ends. Implicit, so that `return fail("...")` and `fail(fmt::format(...))` read as before.
  Failure(std::string text);       // NOLINT(google-explicit-constructor)
  Failure(const char *text);       // NOLINT(google-explicit-constructor)
  Failure(std::string_view text);  // NOLINT(google-explicit-constructor)
  // A failure whose cause, in the system's or a library's words, differs from the broker's text.
  Failure(std::string text, std::string trail);

  std::string text;   // what the page shows
  std::string trail;  // what the log shows: "step: step: ...: the system's words"

  // The same failure with `step` ("reading settings.json", "restore") before its trail; an empty
  // step adds nothing.
  Failure within(std::string_view step) const &;
  Failure within(std::string_view step) &&;
  // The same failure with `prefix` before its text ("путь недоступен: " before the cause); the
  // trail stays as it is.
  Failure prefixed(std::string_view prefix) const &;
  Failure prefixed(std::string_view prefix) &&;
  // The same trail under another text for the broker, for a layer that knows better what the
  // failure means to the broker ("файл не найден — выберите его заново").
  Failure retold(std::string text) const &;
  Failure retold(std::string text) &&;
};

}  // namespace vellumark
