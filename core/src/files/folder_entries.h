#pragma once
// The names in one folder, read one at a time, so that an entry the system cannot read is
// reported on its own instead of ending the listing.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace vellumark {

// A folder being read. Not safe to share between threads.
class FolderEntries {
 public:
  virtual ~FolderEntries() = default;
  // The next entry's name as stored ("." and ".." left out), the system's error text for an
  // entry that could not be read, or nullopt once the folder is read to its end.
  virtual std::optional<Result<std::string>> next() = 0;
};

// The entries of the folder `dir`, links followed. Fails with the system's error text when the
// folder cannot be opened.
Result<std::unique_ptr<FolderEntries>> open_folder_entries(const std::string& dir);

// The names `entries` gives, in its order. An entry that cannot be read is passed over; a fault
// that keeps coming back (16 in a row) means nothing more can be read, and the listing ends with
// what it has.
std::vector<std::string> readable_names(FolderEntries& entries);

// open_folder_entries(), then readable_names().
Result<std::vector<std::string>> list_folder_names(const std::string& dir);

// At most `max` names of a listing, read as readable_names() reads them, and whether the folder
// held more: for folders whose size is not the program's to decide.
struct CappedNames {
  std::vector<std::string> names;  // in listing order
  bool cut = false;                // true when names were left unread
};
CappedNames readable_names(FolderEntries& entries, std::size_t max);

// open_folder_entries(), then readable_names() of at most `max` names.
Result<CappedNames> list_folder_names(const std::string& dir, std::size_t max);

}  // namespace vellumark
