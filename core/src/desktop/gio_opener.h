#pragma once
// The desktop's opener on GIO and the session bus: folders and files are shown through the file
// manager's D-Bus interface (org.freedesktop.FileManager1), falling back to the default handler
// of folders; links go to the default handler of their scheme; documents to the default handler
// of the content type their name implies, so a file is never run.

#include <sys/types.h>

#include "desktop/opener.h"

namespace vellumark {

// THREAD SAFETY: holds only its file-creation mask; every call may come from any thread. The file
// manager is given ten seconds to answer (starting up included) before the folder handler is
// tried.
class GioOpener final : public Opener {
 public:
  // `programs_mask` is the file-creation mask the handlers it starts get: the user's own, where
  // the program itself keeps a stricter one (make_new_files_private in app/folder_privacy.h), so
  // that a document the broker saves from a viewer opened here is made as from the desktop.
  // Handlers the session bus starts are not this process's children and keep the bus's.
  explicit GioOpener(mode_t programs_mask) : programs_mask_(programs_mask) {}

  Result<void> reveal(const std::filesystem::path& path, RevealKind kind) override;
  Result<void> open_url(const std::string& url) override;
  Result<void> open_file(const std::filesystem::path& path) override;

 private:
  mode_t programs_mask_;
};

}  // namespace vellumark
