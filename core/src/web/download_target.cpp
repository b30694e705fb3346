/*
 * Saves a finished page download over the user's chosen file through a ".part" sibling that
 * copy_file_atomically renames into place.
 */
#include "web/download_target.h"

#include "files/file_ops.h"

namespace vellumark {

Result<void> save_page_download(const std::filesystem::path& downloaded,
                                const std::filesystem::path& target) {
  std::filesystem::path part = target;
  part += ".part";
  return copy_file_atomically(downloaded, part, target);
}

}  // namespace vellumark
