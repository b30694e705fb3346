#pragma once
// Which files can be imported as client documents, judged by name alone: the extension (the text
// after the last full stop, unless that full stop opens the name) is one of the importable ones
// in any ASCII letter case. Picker filters, drops, client-folder listings and the document store
// all ask here.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vellumark {

// The importable extensions, lower case, without the full stop.
inline constexpr std::array<std::string_view, 6> kImportableExtensions = {"pdf", "jpg", "jpeg",
                                                                          "png", "tif", "tiff"};

// The extension of `file_name` as written; nullopt when the name has no full stop, when its only
// full stop opens the name, or when the extension is not valid UTF-8.
std::optional<std::string_view> file_extension(std::string_view file_name);

// True when `file_name` has an importable extension.
bool is_importable_file_name(std::string_view file_name);

// "pdf" or "image" for an importable file name, else the refusal: "у файла отсутствует
// расширение" or "неподдерживаемое расширение: .{ext}" (extension as written).
Result<std::string> document_type_of(std::string_view file_name);

}  // namespace vellumark
