#pragma once
// Serving a client's stored document pictures to the window, read-only: the document dialog shows
// the scan itself. Only pictures (PNG, JPEG) that lie in that client's own folder of the document
// store are answered; everything else is "not found". No GTK here; the shell routes the scheme's
// requests under the prefix to serve_document_file.
//
// THREAD SAFETY: no state; callable from any thread. Reads the disk.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "web/asset_server.h"

namespace vellumark {

// The request path prefix of stored document pictures: "/document-files/{client id}/{name}". The
// page builds these paths with its own copy, documentFilesPath in
// app/src/lib/documents/documentPicture.ts; the `shared_facts` test
// (core/tools/check_shared_facts.cmake) holds the two to each other.
inline constexpr std::string_view kDocumentFilesPrefix = "/document-files/";

// The largest picture served: a phone's photograph of a page is a few megabytes.
inline constexpr std::uint64_t kLargestServedPicture = 64ull * 1024 * 1024;

// True when the request path (request_path()) asks for a stored document picture.
bool is_document_file_path(std::string_view path);

// The beginnings of the answers that say why a picture is not served, each followed by nothing
// or by ": " and the broker's text of a system failure. The page tells them apart by these texts,
// its copies in app/src/lib/documents/documentPicture.ts, which the `shared_facts` test holds to
// these.
inline constexpr std::string_view kPictureNotFound = "not found";  // 404: no such file
inline constexpr std::string_view kPictureTooLarge = "too large";  // 413: past a bound
inline constexpr std::string_view kPictureNotPngOrJpeg =
    "not a picture";  // 415: no PNG or JPEG inside
inline constexpr std::string_view kPictureDamaged = "damaged picture";  // 422: header unreadable
inline constexpr std::string_view kPictureUnreadable = "unreadable";    // 500: the file's read
inline constexpr std::string_view kPictureFolderUnavailable =
    "folder unavailable";  // 503: the folders

// Answers "/document-files/{client id}/{name}" from `documents_root` (the documents folder of
// the application-data folder). The client id must pass the identifier rule; the name must be a
// document id (the same rule) followed by ".png", ".jpg", ".jpeg" (any letter case) or
// ".preview.png"; the file must lie in the client's own folder (opened as open_document_folder()
// does, a link at the store's or the client's name followed), be a regular file at its name (no
// link there) of at most kLargestServedPicture bytes and be a PNG or JPEG picture whose header
// gives a size within kShownBound. Then 200 with "image/png" or "image/jpeg" and the bytes, never
// cached. Otherwise a "text/plain" answer that says why: 404 kPictureNotFound for a malformed
// request, a name not allowed, nothing at the store's or the client's folder's name, or no
// regular file at the name; 413
// kPictureTooLarge past either bound; 415 kPictureNotPngOrJpeg for content that is no PNG or JPEG
// (a PDF, a TIFF, a text named .png); 422 kPictureDamaged for a PNG or JPEG whose header cannot be
// read; 503 kPictureFolderUnavailable when the store or the client's folder cannot be opened
// otherwise (a link that leads nowhere, no permission), and
// 500 kPictureUnreadable when the file cannot be read, each with ": " and the broker's text of the
// system's error.
AssetResponse serve_document_file(const std::filesystem::path& documents_root,
                                  std::string_view path, std::string_view origin);

}  // namespace vellumark
