#include "storage/stale_temporaries.h"

#include <string>
#include <string_view>

#include "base/text.h"
#include "files/stale_files.h"
#include "storage/backup.h"
#include "storage/database_copies.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// True for "{prefix}{digits}{suffix}", by default the temporary name of a stamped copy.
bool is_stamped_part(std::string_view name, std::string_view prefix,
                     std::string_view suffix = ".db.part") {
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  if (name.size() <= prefix.size() + suffix.size()) return false;
  std::string_view stamp = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  return leading_digits(stamp).size() == stamp.size();
}

// `name` without the ending of a file that SQLite keeps beside a database it has open ("-wal",
// "-shm", "-journal"), or `name` itself. A temporary copy is opened for its check, so a kill
// during that check leaves these beside it.
std::string_view without_companion_ending(std::string_view name) {
  for (std::string_view ending : {kLogEnding, kIndexEnding, kJournalEnding}) {
    if (name.ends_with(ending)) return name.substr(0, name.size() - ending.size());
  }
  return name;
}

// Accepts a temporary copy's name, and the names of SQLite's files beside it.
TemporaryName with_companions(TemporaryName is_ours) {
  return [is_ours = std::move(is_ours)](std::string_view name) {
    return is_ours(without_companion_ending(name));
  };
}

}  // namespace

void remove_stale_temporaries(const fs::path& database) {
  fs::path folder = database.has_parent_path() ? database.parent_path() : fs::path(".");
  const std::string staged = staged_restore_path(database.filename()).string();
  remove_temporaries_in(folder, with_companions([&](std::string_view name) {
                          return name == staged || is_stamped_part(name, kSafetyCopyPrefix) ||
                                 is_stamped_part(name, kDamagedPrefix) ||
                                 is_stamped_part(name, kDamagedPrefix, ".db-wal.part") ||
                                 is_stamped_part(name, kDamagedPrefix, ".db-shm.part");
                        }));
  remove_temporaries_in(backups_folder(database), with_companions([](std::string_view name) {
                          return is_stamped_part(name, kAutomaticBackupPrefix);
                        }));
}

}  // namespace vellumark
