#include "storage/backup.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <vector>

#include "base/os_error.h"
#include "base/text.h"
#include "base/utf8.h"
#include "files/file_descriptor.h"
#include "files/file_ops.h"
#include "files/file_rename.h"
#include "paths/file_names.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// The names of the stamped copies: "{prefix}{time stamp}.db", written first as that name with
// ".part" appended.
constexpr std::string_view kAutomaticBackupPrefix = "vellumark-";
constexpr std::string_view kSafetyCopyPrefix = "vellumark-pre-restore-";
constexpr std::string_view kPartSuffix = ".part";

std::string stamped_name(std::string_view prefix, std::string_view ts) {
  return fmt::format("{}{}.db", prefix, ts);
}

std::string part_name(std::string_view final_name) {
  return std::string(final_name) + std::string(kPartSuffix);
}

// True for "{prefix}{digits}.db.part", the temporary name of a stamped copy.
bool is_stamped_part(std::string_view name, std::string_view prefix) {
  constexpr std::string_view suffix = ".db.part";
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  if (name.size() <= prefix.size() + suffix.size()) return false;
  std::string_view stamp = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  return leading_digits(stamp).size() == stamp.size();
}

// The temporary restored copy beside the database: its name with the extension "restore-tmp".
fs::path staged_restore_path(const fs::path& database) {
  return fs::path(database).replace_extension("restore-tmp");
}

// `name` without the ending of a file that SQLite keeps beside a database it has open ("-wal",
// "-shm", "-journal"), or `name` itself. A temporary copy is opened for its check, so a kill
// during that check leaves these beside it.
std::string_view without_companion_ending(std::string_view name) {
  for (std::string_view ending : {"-wal", "-shm", "-journal"}) {
    if (name.ends_with(ending)) return name.substr(0, name.size() - ending.size());
  }
  return name;
}

// Removes the entries directly in the open folder `folder` whose names `is_ours` accepts, and
// SQLite's companion files of those names. A link at such a name is removed itself, never
// followed; a folder is left (unlinkat refuses it). Failures are ignored: what cannot be removed
// now is tried again at the next opening.
template <class Accept>
void remove_own_temporaries(int folder, Accept is_ours) {
  int listing_fd = ::dup(folder);
  if (listing_fd < 0) return;
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    ::close(listing_fd);
    return;
  }
  // Names are gathered first: removing entries while reading the folder may skip others.
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(listing)) {
    if (is_ours(without_companion_ending(entry->d_name))) found.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  for (const std::string& name : found) ::unlinkat(folder, name.c_str(), 0);
}

// Opens a file for the checks: no schema steps, no journal or key settings.
Result<Connection> open_for_check(const fs::path& path) {
  auto connection = Connection::open(path);
  if (connection) connection->set_busy_timeout_ms(kBusyTimeoutMs);
  return connection;
}

bool is_busy(const Connection& connection) {
  int code = sqlite3_errcode(connection.handle()) & 0xFF;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// Copies the database to `part`, proves the copy sound and renames it to `target`. The part
// file never outlives a failure.
Result<void> copy_checked(const fs::path& database, const fs::path& part, const fs::path& target) {
  if (auto copied = copy_file_private(database, part); !copied) return copied;
  if (auto checked = check_database_file(part); !checked) {
    ::unlink(part.c_str());
    return checked;
  }
  if (auto moved = rename_file(part, target); !moved) {
    ::unlink(part.c_str());
    return moved;
  }
  return {};
}

Result<void> create_folders(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(os_error_text(error));
  return {};
}

}  // namespace

Result<void> check_integrity(Connection& connection) {
  auto stmt = connection.prepare("PRAGMA integrity_check");
  if (!stmt) return fail(fmt::format("проверка базы не выполнена: {}", stmt.error()));
  if (auto row = stmt->step_to_row(); !row) {
    return fail(fmt::format("проверка базы не выполнена: {}", row.error()));
  }
  auto first = stmt->column_text(0);
  if (!first) return fail(fmt::format("проверка базы не выполнена: {}", first.error()));
  if (*first == "ok") return {};
  return fail(fmt::format("база повреждена: {}", *first));
}

Result<void> check_database_file(const fs::path& path) {
  auto connection = open_for_check(path);
  if (!connection) return fail(fmt::format("не открывается: {}", connection.error()));
  return check_integrity(*connection);
}

Result<void> checkpoint_database(const fs::path& database) {
  auto connection = open_for_check(database);
  if (!connection) return fail(connection.error());
  auto stmt = connection->prepare("PRAGMA wal_checkpoint(TRUNCATE)");
  if (!stmt) return fail(is_busy(*connection) ? std::string(kDatabaseBusyMessage) : stmt.error());
  auto row = stmt->step();
  // A checkpoint that cannot even start because a writer holds the lock is as busy as one that
  // cannot finish.
  if (!row) return fail(is_busy(*connection) ? std::string(kDatabaseBusyMessage) : row.error());
  if (!*row) return fail(std::string(kNoRowsMessage));
  if (stmt->column_int(0) != 0) return fail(std::string(kDatabaseBusyMessage));
  return check_integrity(*connection);
}

Result<fs::path> backup_to_folder(const fs::path& database, const fs::path& folder,
                                  const Clock& clock) {
  if (auto made = create_private_folders(folder); !made) return fail(made.error());
  std::string ts = now_timestamp(clock);
  if (auto ok = checkpoint_database(database); !ok) return fail(ok.error());
  std::string name = stamped_name(kAutomaticBackupPrefix, ts);
  fs::path target = folder / name;
  fs::path part = folder / part_name(name);
  if (auto ok = copy_checked(database, part, target); !ok) return fail(ok.error());
  return target;
}

Result<fs::path> backup_to_file(const fs::path& database, const fs::path& target) {
  if (!target.has_parent_path()) return fail("нет каталога цели");
  fs::path folder = target.parent_path();
  if (auto made = create_folders(folder); !made) return fail(made.error());
  if (auto ok = checkpoint_database(database); !ok) return fail(ok.error());
  std::string name = target.filename().string();
  if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) {
    return fail("некорректное имя файла");
  }
  if (auto ok = check_file_name(name); !ok) return fail(ok.error());
  fs::path part = folder / part_name(name);
  if (auto ok = copy_checked(database, part, target); !ok) return fail(ok.error());
  return target;
}

Result<void> restore_from_file(const fs::path& source, const fs::path& database,
                               const Clock& clock) {
  if (!regular_file_exists(source)) return fail("резервная копия базы не найдена");
  // The chosen file is judged before the live database is touched, so a bad choice is told as
  // such even when the live database is busy or damaged.
  if (auto checked = check_database_file(source); !checked) return checked;
  if (database.has_parent_path()) {
    if (auto made = create_private_folders(database.parent_path()); !made) {
      return fail(made.error());
    }
  }
  // The log is folded in first, so that a source that is the live database itself is copied
  // with its latest changes.
  bool live_exists = regular_file_exists(database);
  if (live_exists) {
    if (auto ok = checkpoint_database(database); !ok) return fail(ok.error());
  }

  // The copy beside the database is what gets installed, so that copy is checked again: a
  // source that changes after its first check can never slip in unchecked.
  fs::path staged = staged_restore_path(database);
  if (auto copied = copy_file_private(source, staged); !copied) return copied;
  if (auto checked = check_database_file(staged); !checked) {
    ::unlink(staged.c_str());
    return checked;
  }

  if (live_exists) {
    std::string ts = now_timestamp(clock);
    fs::path folder = database.parent_path();
    std::string name = stamped_name(kSafetyCopyPrefix, ts);
    fs::path safety = folder / name;
    fs::path part = folder / part_name(name);
    if (auto ok = copy_file_atomically(database, part, safety); !ok) {
      ::unlink(staged.c_str());
      return ok;
    }
  }

  if (auto moved = rename_file(staged, database); !moved) {
    ::unlink(staged.c_str());
    return moved;
  }
  ::unlink((database.string() + "-wal").c_str());
  ::unlink((database.string() + "-shm").c_str());
  return check_database_file(database);
}

void remove_stale_temporaries(const fs::path& database) {
  fs::path folder = database.has_parent_path() ? database.parent_path() : fs::path(".");
  FileDescriptor data(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (data.get() < 0) return;
  const std::string staged = staged_restore_path(database.filename()).string();
  remove_own_temporaries(data.get(), [&](std::string_view name) {
    return name == staged || is_stamped_part(name, kSafetyCopyPrefix);
  });
  // A link in place of the backups folder is not the program's own folder: it is left alone.
  FileDescriptor backups(
      ::openat(data.get(), "backups", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (backups.get() < 0) return;
  remove_own_temporaries(backups.get(), [](std::string_view name) {
    return is_stamped_part(name, kAutomaticBackupPrefix);
  });
}

}  // namespace vellumark
