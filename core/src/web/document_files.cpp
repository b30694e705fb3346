#include "web/document_files.h"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <optional>

#include "base/os_error.h"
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

// The answer that refuses a picture with the status `status` and the beginning `why` that tells
// the page the cause (document_files.h), never cached: the file may be put right meanwhile.
AssetResponse refused(int status, std::string_view why, std::string_view origin) {
  AssetResponse response;
  response.status = status;
  response.content_type = "text/plain; charset=utf-8";
  response.body = std::string(why);
  response.allow_origin = std::string(origin);
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

// The same for a failure of the system, with the broker's text of it.
AssetResponse refused(int status, std::string_view why, std::string_view cause,
                      std::string_view origin) {
  return refused(status, fmt::format("{}: {}", why, cause), origin);
}

AssetResponse not_found(std::string_view origin) { return refused(404, kPictureNotFound, origin); }

// The answer for the bytes of a stored picture: a PNG or JPEG within the shown bound by its
// header is given to the web view as it is (a larger one would be held whole in the web view,
// four bytes a pixel: the import made a smaller copy to show instead); anything else says why not.
AssetResponse picture_answer(std::string bytes, std::string_view origin) {
  const std::optional<PictureFormat> format = picture_format(bytes);
  if (!format || *format == PictureFormat::tiff) return refused(415, kPictureNotPngOrJpeg, origin);
  Result<PictureSize> size = read_picture_size(std::string_view(bytes));
  if (!size) return refused(422, kPictureDamaged, origin);
  if (!fits(*size, kShownBound)) return refused(413, kPictureTooLarge, origin);

  AssetResponse response;
  response.content_type = *format == PictureFormat::png ? "image/png" : "image/jpeg";
  response.body = std::move(bytes);
  response.allow_origin = std::string(origin);
  // A document imported again under its id replaces the picture: never show an old one.
  response.headers.emplace_back("Cache-Control", "no-store");
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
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
  if (!folder) {
    const DocumentFolderFault& fault = folder.error();
    // Nothing at all at the store's or the client's name: the files are gone with the folder.
    if (fault.absent) return not_found(origin);
    return refused(503, kPictureFolderUnavailable, fault.failure.text, origin);
  }
  tl::expected<std::string, int> bytes =
      read_capped_file_at(folder->client.get(), std::string(name), kLargestServedPicture);
  if (!bytes) {
    switch (bytes.error()) {
      case EFBIG:
        return refused(413, kPictureTooLarge, origin);
      case ENOENT:
      case ELOOP:
      case EISDIR:
      case EINVAL:  // a link, a folder, a FIFO or a device at the name: none is a stored file
        return not_found(origin);
      default:
        return refused(500, kPictureUnreadable, os_cause_text(bytes.error()), origin);
    }
  }
  return picture_answer(std::move(*bytes), origin);
}

}  // namespace vellumark
