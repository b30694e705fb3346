#include "storage/database_hold.h"

#include <string>

#include "base/log_names.h"
#include "files/file_ops.h"
#include "storage/database_checks.h"

namespace vellumark {

namespace fs = std::filesystem;

Result<DatabaseHold> DatabaseHold::take(const fs::path& database) {
  auto file = open_for_reading(database);
  if (!file) return fail(file.error());
  DatabaseHold hold(std::move(*file));
  // The broker's own database: no deadline.
  auto connection = open_for_check(database, std::nullopt);
  if (!connection) return hold;
  // Set before the first read: a log opened in this mode is taken with the exclusive lock, and
  // its index kept in this process's memory, so the index file beside it is left as it is.
  if (auto kept = connection->keep_log_on_close(); !kept) return fail(kept.error());
  if (auto exclusive = connection->exec("PRAGMA locking_mode = EXCLUSIVE"); !exclusive) {
    return fail(exclusive.error());
  }
  if (auto locked = connection->exec("BEGIN EXCLUSIVE; COMMIT"); !locked) {
    if (is_busy(*connection)) {
      return fail(connection->last_failure("hold " + private_name(database))
                      .retold(std::string(kDatabaseBusyMessage)));
    }
    return hold;
  }
  hold.connection_ = std::move(*connection);
  return hold;
}

}  // namespace vellumark
