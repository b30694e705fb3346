/*
 * Lists the names in one folder. open_folder_entries wraps an opendir stream in a Directory, whose
 * next() gives one name, one read error or the end on each call. readable_names drains that
 * stream, passing over errors until too many come in a row, and optionally stops at a cap.
 * list_folder_names chains the two.
 */
#include "files/folder_entries.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "base/log_names.h"
#include "base/os_error.h"

namespace vellumark {

namespace {

// Unreadable entries in a row after which a listing ends with what it has.
constexpr int kFaultsBeforeGivingUp = 16;

class Directory final : public FolderEntries {
 public:
  explicit Directory(DIR* dir) : dir_(dir) {}
  ~Directory() override { ::closedir(dir_); }
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  std::optional<Result<std::string>> next() override {
    for (;;) {
      // readdir returns null both at the end and on a failure, so errno is cleared first; only a
      // changed errno marks a failure.
      errno = 0;
      const dirent* entry = ::readdir(dir_);
      if (entry == nullptr) {
        if (errno == 0) return std::nullopt;
        // The stream stays where it was: the next call reads on from there.
        return Result<std::string>(fail(os_failure(errno, "read folder entry")));
      }
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
        continue;
      }
      return Result<std::string>(std::string(entry->d_name));
    }
  }

 private:
  DIR* dir_;
};

}  // namespace

Result<std::unique_ptr<FolderEntries>> open_folder_entries(const std::string& dir) {
  DIR* opened = ::opendir(dir.c_str());
  if (opened == nullptr) return fail(os_failure(errno, "list folder " + private_name(dir)));
  return std::unique_ptr<FolderEntries>(std::make_unique<Directory>(opened));
}

CappedNames readable_names(FolderEntries& entries, std::size_t max) {
  CappedNames listed;
  int faults_in_a_row = 0;
  while (std::optional<Result<std::string>> entry = entries.next()) {
    if (!*entry) {
      // Example: 15 faults followed by a name reset the count to 0; only the 16th fault in a row
      // ends the listing, which keeps the names already gathered.
      if (++faults_in_a_row == kFaultsBeforeGivingUp) break;
      continue;
    }
    faults_in_a_row = 0;
    // The cap is checked only when one more readable name arrives. A folder holding exactly `max`
    // names therefore ends with cut false, while cut true means at least one further name was
    // seen.
    if (listed.names.size() == max) {
      listed.cut = true;
      break;
    }
    listed.names.push_back(std::move(**entry));
  }
  return listed;
}

std::vector<std::string> readable_names(FolderEntries& entries) {
  // names.size() never reaches this maximum, so every readable name is taken and cut stays false.
  return readable_names(entries, std::numeric_limits<std::size_t>::max()).names;
}

Result<std::vector<std::string>> list_folder_names(const std::string& dir) {
  Result<std::unique_ptr<FolderEntries>> entries = open_folder_entries(dir);
  if (!entries) return fail(entries.error());
  return readable_names(**entries);
}

Result<CappedNames> list_folder_names(const std::string& dir, std::size_t max) {
  Result<std::unique_ptr<FolderEntries>> entries = open_folder_entries(dir);
  if (!entries) return fail(entries.error());
  return readable_names(**entries, max);
}

}  // namespace vellumark
