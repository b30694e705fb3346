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
// app/src/lib/documents/documentPreview.ts; the `shared_facts` test
// (core/tools/check_shared_facts.cmake) holds the two to each other.
inline constexpr std::string_view kDocumentFilesPrefix = "/document-files/";

// The largest picture served: a phone's photograph of a page is a few megabytes.
inline constexpr std::uint64_t kLargestServedPicture = 64ull * 1024 * 1024;

// True when the request path (request_path()) asks for a stored document picture.
bool is_document_file_path(std::string_view path);

// Answers "/document-files/{client id}/{name}" from `documents_root` (the documents folder of
// the application-data folder). The client id must pass the identifier rule; the name must be a
// document id (the same rule) followed by ".png", ".jpg", ".jpeg" (any letter case) or
// ".preview.png"; the file must lie in the client's own folder (opened as open_document_folder()
// does, a link at the store's or the client's name followed), be a regular file at its name (no
// link there) of at most kLargestServedPicture bytes and be a PNG or JPEG picture whose header
// gives a size within kShownBound. Then 200 with "image/png" or "image/jpeg" and the bytes, never
// cached; otherwise 404 with "text/plain" "not found" (the reason is not told to the page).
AssetResponse serve_document_file(const std::filesystem::path& documents_root,
                                  std::string_view path, std::string_view origin);

}  // namespace vellumark
