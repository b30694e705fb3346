#pragma once
// The program's own scratch folder ("scratch" in the data folder) and the private folders made in
// it: one per recognition, for the page images of a scanned PDF and the scaled copy of a large
// picture, and one per file the page downloads, while the web view writes it. Never the system's
// temporary folder, where a killed run would leave a client's pages for anyone's clean-up; and
// never through a link, which would carry those pages out of the data folder.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "files/file_descriptor.h"

namespace vellumark {

// The name prefixes of the private folders; six letters or digits follow.
inline constexpr std::string_view kRecognitionScratch = "ocr-";
inline constexpr std::string_view kDownloadScratch = "download-";

// The name a link found in place of the scratch folder is set aside under (then "-2", "-3", ...).
inline constexpr std::string_view kSetAsideScratchLink = "scratch-link";

// True for exactly the names of the private folders: one of the prefixes and six ASCII letters
// or digits.
bool is_scratch_folder_name(std::string_view name);

// Owns one freshly made private folder (mode 0700, a new name, never an existing folder or link)
// and deletes it with everything in it when it goes out of scope, from the scratch folder's
// descriptor and never through a link; a failure to delete is ignored (the next start clears it).
class ScratchFolder {
 public:
  // Makes the folder `prefix` and six letters or digits inside `scratch_root`. `scratch_root` is
  // entered from its parent folder (made first when missing, mode 0700) by its name, never through
  // a link: a missing one is made (0700); a link there, which the program never makes, is set
  // aside in the parent under kSetAsideScratchLink (what it points to is never touched, and the
  // link itself is kept) and a real folder made in its place. Fails with the operating system's
  // error text (ENOTDIR's when something else than a folder or link stands at the name).
  static Result<ScratchFolder> create(const std::filesystem::path& scratch_root,
                                      std::string_view prefix);

  ScratchFolder(ScratchFolder&& other) noexcept = default;
  ScratchFolder& operator=(ScratchFolder&&) = delete;
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  // The folder's path, for the programs that write into it.
  const std::filesystem::path& path() const { return path_; }

 private:
  ScratchFolder(FileDescriptor root, std::string name, std::filesystem::path path)
      : root_(std::move(root)), name_(std::move(name)), path_(std::move(path)) {}
  FileDescriptor root_;  // the scratch folder; closed once moved from
  std::string name_;
  std::filesystem::path path_;
};

// Deletes the private folders that killed runs left in `scratch_root`, each with everything in
// it: entries of exactly such a name (is_scratch_folder_name) that are folders of this user,
// entered only from their parent's descriptor, never through a link (a link at such a name, or
// inside such a folder, is removed itself and what it points to is never touched). Anything else
// stays, and so does a link in place of `scratch_root`. For the start of a session, before any
// recognition or download of its own can run. Every failure is ignored.
void remove_scratch_folders(const std::filesystem::path& scratch_root);

}  // namespace vellumark
