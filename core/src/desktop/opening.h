#pragma once
// Showing a folder or file, opening a link and opening a local document: the checks each request
// passes before anything reaches the desktop. A refused request opens nothing.

#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "desktop/opener.h"

namespace vellumark {

// Shows `path` in the file manager: a folder is opened, anything else is selected in the folder
// that holds it and never opened itself. The path must already be confined to an allowed root.
// Fails with "путь не найден: {}" (the path) when it cannot be looked up, links followed, or with
// the opener's failure when nothing showed it.
Result<void> show_in_file_manager(Opener& opener, const std::filesystem::path& path);

// Opens a link with the desktop's handler for its scheme. Only https links with a plain host
// part, and mailto, sms and tel links without blanks, quotes, angle brackets or backslashes pass,
// a mailto link's query holding no fields but subject, body, cc and bcc; judged on the text
// trimmed of white space, and the trimmed text is what gets opened. A refusal
// gives "ссылка отклонена (разрешены https, mailto, sms, tel): {}" with the first 60 characters
// of the link as received, and a trail that names the link by its scheme alone; otherwise the
// opener's result.
Result<void> open_allowed_url(Opener& opener, std::string_view url);

// Opens a local document with the handler of its type. Only absolute paths (beginning with "/",
// not "//"), without control characters or ".." components, whose name ends in one of pdf, doc,
// docx, xls, xlsx, png, jpg, jpeg, tif, tiff (any ASCII case) pass. A refusal gives
// "файл отклонён (нужен абсолютный путь с разрешённым расширением): {}" with the first 60
// characters of the path; otherwise the opener's result (a missing file included).
Result<void> open_local_file(Opener& opener, std::string_view path);

}  // namespace vellumark
