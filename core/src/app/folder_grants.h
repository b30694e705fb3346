#pragma once
// The folders the broker chose in the folder dialog for the package export. The page knows each
// only by an id, a random name that stands for the folder's path: the path never reaches the page,
// and the page cannot name a folder the broker did not choose. The export writes only inside a
// folder granted in this run: chosen in the dialog now, or remembered from an earlier run and
// confirmed by the broker's click (storage/remembered_folder.h keeps the one remembered folder).
//
// THREAD SAFETY: every member may be called from any thread; one lock is held within a call.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

class FolderGrants {
 public:
  // Grants `folder` for this run under a new id (base/random_text.h), which is returned.
  std::string grant(const std::filesystem::path& folder);
  // Grants `folder` for this run under `id`, the id it was remembered by.
  void grant_as(const std::string& id, const std::filesystem::path& folder);
  // The folder granted under `id` in this run; nullopt for any other id.
  std::optional<std::filesystem::path> granted(std::string_view id) const;
  // Every folder granted in this run.
  std::vector<std::filesystem::path> folders() const;

 private:
  mutable std::mutex mutex_;                                           // guards folders_
  std::map<std::string, std::filesystem::path, std::less<>> folders_;  // id -> granted folder
};

}  // namespace vellumark
