#pragma once
// The desktop's ways of showing and opening things, behind a small interface so that the opening
// rules and commands are tested without a desktop (FakeOpener) and the real one (GioOpener) lives
// beside the window. Callers have already checked every path and link; an Opener only hands them
// over.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vellumark {

// Every opening that reached the desktop and opened nothing fails with a text that begins with
// this and goes on with the cause and what the broker can do about it ("не удалось открыть папку:
// нет программы для папок — установите файловый менеджер ..."). The page tells these failures
// from a refused or missing path by that beginning, nothingOpenedPrefix in
// app/src/lib/bridge/openFailures.ts; the `shared_facts` test (core/tools/check_shared_facts.cmake)
// holds the two to each other.
inline constexpr std::string_view kNothingOpenedPrefix = "не удалось открыть ";
// The failure of every opening in a program that has no desktop to hand anything to.
inline constexpr std::string_view kNoDesktopMessage =
    "не удалось открыть: программа запущена без рабочего стола";

// What a reveal shows.
enum class RevealKind {
  folder,  // the folder itself, opened
  item,    // the folder that holds the item, with the item selected; the item is never opened
};

// THREAD SAFETY: every call may be made from any thread (the command worker) and returns once the
// request has been handed over; it does not wait for the program that shows it.
class Opener {
 public:
  virtual ~Opener() = default;
  // Shows the existing `path` (absolute, links resolved) in the file manager. Fails (with
  // kNothingOpenedPrefix and the cause) when nothing could show it.
  virtual Result<void> reveal(const std::filesystem::path& path, RevealKind kind) = 0;
  // Hands `url` exactly as given to the desktop's handler of its scheme. Fails (with
  // kNothingOpenedPrefix and the cause) when there is none or it cannot be started.
  virtual Result<void> open_url(const std::string& url) = 0;
  // Hands the local file `path` to the handler of the content type its NAME implies; the file is
  // never run. Fails (with kNothingOpenedPrefix and the cause) when the file is missing, there
  // is no handler or it cannot be started.
  virtual Result<void> open_file(const std::filesystem::path& path) = 0;
};

}  // namespace vellumark
