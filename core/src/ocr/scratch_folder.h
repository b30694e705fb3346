#pragma once
// The private folder of one recognition, for the page images of a scanned PDF and the scaled
// copy of a large picture, made inside the program's own scratch folder (never the system's
// temporary folder, where a killed run would leave a client's pages for anyone's clean-up), and
// the clearing of what killed runs left there.

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace vellumark {

// The name prefix of every run's folder; mkdtemp adds six letters or digits.
inline constexpr std::string_view kScratchPrefix = "ocr-";

// True for exactly the names mkdtemp gives a run's folder: the prefix and six ASCII letters or
// digits.
bool is_scratch_folder_name(std::string_view name);

// Owns one freshly made folder "ocr-XXXXXX" (mkdtemp: a new name, mode 0700, never an existing
// folder or link) and deletes it with everything in it when it goes out of scope; a failure to
// delete is ignored (the next start clears it).
class ScratchFolder {
 public:
  // Makes the folder inside `scratch_root`, which is made first (mode 0700, with its missing
  // ancestors) when it is missing. Fails with the operating system's error text.
  static Result<ScratchFolder> create(const std::filesystem::path& scratch_root);

  ScratchFolder(ScratchFolder&& other) noexcept;
  ScratchFolder& operator=(ScratchFolder&&) = delete;
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit ScratchFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;  // empty once moved from
};

// Deletes the runs' folders that killed runs left in `scratch_root`, each with everything in it:
// entries of exactly a run folder's name (is_scratch_folder_name) that are folders of this user,
// entered only from their parent's descriptor, never through a link (a link at such a name, or
// inside such a folder, is removed itself and what it points to is never touched). Anything else
// stays, and so does a link in place of `scratch_root`. For the start of a session, before any
// recognition of its own can run. Every failure is ignored.
void remove_scratch_folders(const std::filesystem::path& scratch_root);

}  // namespace vellumark
