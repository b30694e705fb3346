/*
 * Stores the remembered export folder as a JSON object with the text keys "id" and "path", in the
 * data folder; loading gives nullopt for anything it cannot take, and saving goes through a
 * temporary file beside the record.
 */
#include "storage/remembered_folder.h"

#include <map>
#include <string>

#include "base/utf8.h"
#include "files/file_ops.h"
#include "files/regular_file.h"
#include "json/json.h"
#include "json/text_object.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// The record holds one id and one path; anything longer was not written by the program.
constexpr std::uint64_t kMaxRecordBytes = 64 * 1024;

fs::path remembered_record_path(const fs::path& data_dir) {
  return data_dir / "export-folder.json";
}
fs::path remembered_temporary_path(const fs::path& data_dir) {
  return data_dir / "export-folder.json.tmp";
}

}  // namespace

std::optional<RememberedFolder> load_remembered_folder(const fs::path& data_dir) {
  Result<std::string> text = read_own_file(remembered_record_path(data_dir), kMaxRecordBytes);
  if (!text) return std::nullopt;
  std::optional<std::map<std::string, std::string>> record = read_text_object(*text);
  if (!record) return std::nullopt;
  auto id = record->find("id");
  auto path = record->find("path");
  if (id == record->end() || path == record->end()) return std::nullopt;
  RememberedFolder folder{id->second, fs::path(path->second)};
  // An empty id or a relative path such as "exports" counts as not written by the program, the
  // same as a missing key.
  if (folder.id.empty() || !folder.path.is_absolute()) return std::nullopt;
  return folder;
}

Result<void> save_remembered_folder(const fs::path& data_dir, const RememberedFolder& folder) {
  // Checked first because dump() with the replace handler would swap bad bytes for U+FFFD and load
  // back as another folder; after this, replacement can touch only the id.
  if (!is_valid_utf8(folder.path.native())) return fail("путь папки не в UTF-8");
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["id"] = folder.id;
  record["path"] = folder.path.native();
  return write_file_atomically(
      remembered_temporary_path(data_dir), remembered_record_path(data_dir),
      record.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace vellumark
