#pragma once
// Files the page hands to the user (a calendar file made in the page, saved through a save
// dialog). The web view writes the download into a private temporary folder; this puts it where
// the user chose.

#include <filesystem>

#include "base/result.h"

namespace vellumark {

// Puts the finished download `downloaded` in place at `target`, the file the user chose: it is
// copied beside the target as "{name}.part" (made afresh, mode 0600, never through a link),
// flushed, and renamed over the target, so a link at the target is replaced rather than followed
// and an earlier file there is either kept whole or replaced whole. Fails with the operating
// system's text; the target is then unchanged and no ".part" file is left.
Result<void> save_page_download(const std::filesystem::path& downloaded,
                                const std::filesystem::path& target);

}  // namespace vellumark
