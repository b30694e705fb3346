/*
 * Takes database backups by folding the write-ahead log, copying the pages to a ".part" name
 * beside the target, checking that copy and renaming it into place. backup_to_folder and
 * backup_to_file both end in copy_checked, which unlinks the part file when the check or the
 * rename fails. They differ in their preparations: the automatic backup checkpoints before making
 * its private folder, while the chosen-file backup makes the folder first and checks the name
 * after the checkpoint. Each runs its steps inside within_step, so a failure names the database
 * and the destination.
 */
#include "storage/backup.h"

#include <fmt/format.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "base/log_names.h"
#include "base/os_error.h"
#include "base/utf8.h"
#include "files/file_ops.h"
#include "files/file_rename.h"
#include "paths/file_names.h"
#include "storage/database_checks.h"
#include "storage/database_copies.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// The folder beside the database that holds the automatic backups.
constexpr std::string_view kBackupsFolderName = "backups";

// Copies the database to `part`, proves the copy sound and renames it to `target`. The part
// file never outlives a failure.
Result<void> copy_checked(const fs::path& database, const fs::path& part, const fs::path& target) {
  if (auto copied = copy_database_pages(database, part); !copied) return copied;
  if (auto checked = check_database_file(part); !checked) {
    ::unlink(part.c_str());
    return fail(checked.error().within("check the copy " + private_name(part)));
  }
  // The rename comes only after the check has passed, so an existing target is replaced only by a
  // copy that proved sound.
  if (auto moved = rename_file(part, target); !moved) {
    ::unlink(part.c_str());
    return moved;
  }
  return {};
}

// Uses the error_code overload, so a failure becomes a Result instead of an exception; a folder
// that already exists is not an error.
Result<void> create_folders(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(os_failure(error, "create folder " + private_name(folder)));
  return {};
}

}  // namespace

fs::path backups_folder(const fs::path& database) {
  return database.parent_path() / kBackupsFolderName;
}

std::string backup_file_name(const Clock& clock) {
  return stamped_name(kAutomaticBackupPrefix, now_timestamp(clock));
}

Result<fs::path> backup_to_folder(const fs::path& database, const fs::path& folder,
                                  const Clock& clock) {
  return within_step(
      fmt::format("back up {} into {}", private_name(database), private_name(folder)),
      [&]() -> Result<fs::path> {
        // Checked first: a base that is refused gets no backup, nor a folder made for one.
        if (auto ok = checkpoint_database(database); !ok) return fail(ok.error());
        // Unlike create_folders below, the automatic backups folder is made private.
        if (auto made = create_private_folders(folder); !made) {
          return fail(made.error());
        }
        std::string name = backup_file_name(clock);
        fs::path target = folder / name;
        fs::path part = folder / part_name(name);
        if (auto ok = copy_checked(database, part, target); !ok) {
          return fail(ok.error());
        }
        return target;
      });
}

Result<fs::path> backup_to_file(const fs::path& database, const fs::path& target) {
  return within_step(fmt::format("back up {} to {}", private_name(database), private_name(target)),
                     [&]() -> Result<fs::path> {
                       // A bare name such as "copy.db" has no parent path and is refused rather
                       // than written into the current directory.
                       if (!target.has_parent_path()) return fail("нет каталога цели");
                       fs::path folder = target.parent_path();
                       if (auto made = create_folders(folder); !made) return fail(made.error());
                       if (auto ok = checkpoint_database(database); !ok) return fail(ok.error());
                       std::string name = target.filename().string();
                       // A target such as "/home/u/" has an empty file name, and "." or ".." would
                       // name a folder, so each is refused before the part name is built from it.
                       if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) {
                         return fail("некорректное имя файла");
                       }
                       if (auto ok = check_file_name(name); !ok) return fail(ok.error());
                       fs::path part = folder / part_name(name);
                       if (auto ok = copy_checked(database, part, target); !ok)
                         return fail(ok.error());
                       return target;
                     });
}

}  // namespace vellumark
