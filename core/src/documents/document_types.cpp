/*
 * Classifies a file name by its extension after the last full stop: it finds the extension, checks
 * it against kImportableExtensions in any ASCII letter case, and maps an importable one to "pdf"
 * or "image".
 */
#include "documents/document_types.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/text.h"
#include "base/utf8.h"

namespace vellumark {

std::optional<std::string_view> file_extension(std::string_view file_name) {
  // rfind takes the last full stop, so "scan.v2.pdf" gives "pdf" and "notes.pdf.txt" gives "txt".
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view extension = file_name.substr(dot + 1);
  if (!is_valid_utf8(extension)) return std::nullopt;
  return extension;
}

bool is_importable_file_name(std::string_view file_name) {
  const std::optional<std::string_view> extension = file_extension(file_name);
  if (!extension) return false;
  const std::string lower = ascii_lower(*extension);
  return std::find(kImportableExtensions.begin(), kImportableExtensions.end(), lower) !=
         kImportableExtensions.end();
}

Result<std::string> document_type_of(std::string_view file_name) {
  const std::optional<std::string_view> extension = file_extension(file_name);
  if (!extension) return fail("у файла отсутствует расширение");
  if (!is_importable_file_name(file_name)) {
    return fail(fmt::format("неподдерживаемое расширение: .{}", *extension));
  }
  // "Scan.PDF" gives "pdf"; "photo.JPEG" and every other importable extension give "image".
  return std::string(ascii_lower(*extension) == "pdf" ? "pdf" : "image");
}

}  // namespace vellumark
