/*
 * Names the stamped and temporary copies of the database, and copies a database file only as far
 * as its header says SQLite reads. The path overload opens the file and hands it to the descriptor
 * overload, which reads the header and copies that many bytes.
 */
#include "storage/database_copies.h"

#include <fmt/format.h>

#include "files/file_ops.h"
#include "storage/database_layout.h"

namespace vellumark {

namespace fs = std::filesystem;

std::string stamped_name(std::string_view prefix, std::string_view ts) {
  return fmt::format("{}{}.db", prefix, ts);
}

std::string part_name(std::string_view final_name) {
  return std::string(final_name) + std::string(kPartSuffix);
}

fs::path staged_restore_path(const fs::path& database) {
  // Works on a copy of the path, so "vellumark.db" gives "vellumark.restore-tmp", and a name
  // without an extension gains one.
  return fs::path(database).replace_extension("restore-tmp");
}

Result<void> copy_database_pages(const fs::path& database, const fs::path& copy) {
  auto file = open_for_reading(database);
  if (!file) return fail(file.error());
  return copy_database_pages(*file, database, copy);
}

Result<void> copy_database_pages(const OpenedFile& database, const fs::path& name,
                                 const fs::path& copy) {
  auto header = read_database_header(database, name);
  if (!header) return fail(header.error());
  // With an empty log extent, the length is the header's page count times its page size, or the
  // whole file when the header keeps no count, and never more than the file's size.
  return copy_file_head_private(database, name, copy, database_bytes_read(*header, {}));
}

}  // namespace vellumark
