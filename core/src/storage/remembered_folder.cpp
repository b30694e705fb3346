#include "storage/remembered_folder.h"

#include "base/utf8.h"
#include "files/file_ops.h"
#include "files/regular_file.h"
#include "json/json.h"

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
  nlohmann::json value = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return std::nullopt;
  auto id = value.find("id");
  auto path = value.find("path");
  if (id == value.end() || path == value.end() || !id->is_string() || !path->is_string()) {
    return std::nullopt;
  }
  RememberedFolder folder{id->get<std::string>(), fs::path(path->get<std::string>())};
  if (folder.id.empty() || !folder.path.is_absolute()) return std::nullopt;
  return folder;
}

Result<void> save_remembered_folder(const fs::path& data_dir, const RememberedFolder& folder) {
  if (!is_valid_utf8(folder.path.native())) return fail("путь папки не в UTF-8");
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["id"] = folder.id;
  record["path"] = folder.path.native();
  return write_file_atomically(
      remembered_temporary_path(data_dir), remembered_record_path(data_dir),
      record.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace vellumark
