/*
 * Keeps a lock-guarded map from page-facing ids to granted folders. grant draws a fresh random id
 * and stores through grant_as, which replaces any folder already under that id.
 */
#include "app/folder_grants.h"

#include "base/random_text.h"

namespace vellumark {

std::string FolderGrants::grant(const std::filesystem::path& folder) {
  std::string id = random_name_text();
  grant_as(id, folder);
  return id;
}

void FolderGrants::grant_as(const std::string& id, const std::filesystem::path& folder) {
  std::lock_guard hold(mutex_);
  folders_.insert_or_assign(id, folder);
}

std::optional<std::filesystem::path> FolderGrants::granted(std::string_view id) const {
  std::lock_guard hold(mutex_);
  auto found = folders_.find(id);
  if (found == folders_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::filesystem::path> FolderGrants::folders() const {
  std::lock_guard hold(mutex_);
  std::vector<std::filesystem::path> granted;
  // Folders come out in the ids' sort order, and a folder granted under two ids appears twice.
  for (const auto& [id, folder] : folders_) granted.push_back(folder);
  return granted;
}

}  // namespace vellumark
