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

// The one failure text of every opening that reached the desktop and opened nothing.
inline constexpr std::string_view kNothingOpenedMessage = "не удалось открыть ссылку или файл";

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
  // Shows the existing `path` (absolute, links resolved) in the file manager. Fails with
  // kNothingOpenedMessage when nothing could show it.
  virtual Result<void> reveal(const std::filesystem::path& path, RevealKind kind) = 0;
  // Hands `url` exactly as given to the desktop's handler of its scheme. Fails with
  // kNothingOpenedMessage when there is none or it cannot be started.
  virtual Result<void> open_url(const std::string& url) = 0;
  // Hands the local file `path` to the handler of the content type its NAME implies; the file is
  // never run. Fails with kNothingOpenedMessage when the file is missing, there is no handler or
  // it cannot be started.
  virtual Result<void> open_file(const std::filesystem::path& path) = 0;
};

}  // namespace vellumark
