#pragma once
// The desktop's opener on GIO and the session bus: folders and files are shown through the file
// manager's D-Bus interface (org.freedesktop.FileManager1), falling back to the default handler
// of folders; links go to the default handler of their scheme; documents to the default handler
// of the content type their name implies, so a file is never run.

#include "desktop/opener.h"

namespace vellumark {

// THREAD SAFETY: stateless; every call may come from any thread. The file manager is given ten
// seconds to answer (starting up included) before the folder handler is tried.
class GioOpener final : public Opener {
 public:
  Result<void> reveal(const std::filesystem::path& path, RevealKind kind) override;
  Result<void> open_url(const std::string& url) override;
  Result<void> open_file(const std::filesystem::path& path) override;
};

}  // namespace vellumark
