#include "web/document_files.h"

#include <array>
#include <optional>

#include "base/text.h"
#include "documents/document_store.h"
#include "files/regular_file.h"
#include "ocr/picture_size.h"
#include "paths/identifier.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// The endings a stored picture's name may have after its document id, in lower case.
constexpr std::array<std::string_view, 4> kPictureEndings = {".png", ".jpg", ".jpeg",
                                                             kPreviewEnding};

bool is_picture_name(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos || !check_identifier(name.substr(0, dot))) return false;
  const std::string ending = ascii_lower(name.substr(dot));
  for (std::string_view allowed : kPictureEndings) {
    if (ending == allowed) return true;
  }
  return false;
}

// The content type of a picture the web view is given as it is: a PNG or JPEG within the shown
// bound by its header (a larger one would be held whole in the web view, four bytes a pixel: the
// import made a smaller copy to show instead); nullopt for anything else.
std::optional<std::string> shown_picture_type(std::string_view bytes) {
  const std::optional<PictureFormat> format = picture_format(bytes);
  if (!format || *format == PictureFormat::tiff) return std::nullopt;
  Result<PictureSize> size = read_picture_size(bytes);
  if (!size || !fits(*size, kShownBound)) return std::nullopt;
  return *format == PictureFormat::png ? "image/png" : "image/jpeg";
}

AssetResponse not_found(std::string_view origin) {
  AssetResponse response;
  response.status = 404;
  response.content_type = "text/plain";
  response.body = "not found";
  response.allow_origin = std::string(origin);
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

}  // namespace

bool is_document_file_path(std::string_view path) { return path.starts_with(kDocumentFilesPrefix); }

AssetResponse serve_document_file(const fs::path& documents_root, std::string_view path,
                                  std::string_view origin) {
  if (!is_document_file_path(path)) return not_found(origin);
  const std::string_view rest = path.substr(kDocumentFilesPrefix.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return not_found(origin);
  const std::string_view client = rest.substr(0, slash);
  const std::string_view name = rest.substr(slash + 1);
  if (!check_identifier(client) || !is_picture_name(name)) return not_found(origin);

  // The store and the client's folder as open_document_folder() opens them, and the picture as
  // a file at its name there: a link at that name is never followed.
  auto folder = open_document_folder(documents_root, client, MissingFolder::fail);
  if (!folder) return not_found(origin);
  tl::expected<std::string, int> bytes =
      read_capped_file_at(folder->client.get(), std::string(name), kLargestServedPicture);
  if (!bytes) return not_found(origin);
  std::optional<std::string> type = shown_picture_type(*bytes);
  if (!type) return not_found(origin);

  AssetResponse response;
  response.content_type = std::move(*type);
  response.body = std::move(*bytes);
  response.allow_origin = std::string(origin);
  // A document imported again under its id replaces the picture: never show an old one.
  response.headers.emplace_back("Cache-Control", "no-store");
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  return response;
}

}  // namespace vellumark
