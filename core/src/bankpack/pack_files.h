#pragma once
// How the pack cache is read: which names are pack files and which are hidden, the order files
// are taken in, and how a path is shown. Shared by the cache scan, the original forms and the
// shelf synchronisation.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vellumark {

// The cache's file names.
inline constexpr std::string_view kPackCacheFolder = "bankpacks";
inline constexpr std::string_view kPackFileName = "fields.signed.json";
inline constexpr std::string_view kOriginalFolder = "original";
inline constexpr std::string_view kShelfMarker = ".shelf";

// True when the name's extension (after its last ".", none for a name whose only "." opens it)
// is exactly "json"; letter case matters.
bool is_pack_file_name(std::string_view name);

// True for names that begin with "."; such files are never taken for a bank's blank.
bool is_hidden_name(std::string_view name);

// Path order: component by component, each compared byte by byte (so by code point for UTF-8),
// so that a folder's content comes before a file named like the folder plus an extension.
bool path_order_less(const std::filesystem::path& a, const std::filesystem::path& b);

// The path as text for display: every broken UTF-8 piece shown as U+FFFD.
std::string display_path(const std::filesystem::path& path);

// The visible regular files (links followed) of `folder` in listing order; entries that cannot
// be read are passed over. Fails with the system's error text when the folder cannot be listed.
Result<std::vector<std::filesystem::path>> list_visible_files(const std::filesystem::path& folder);

// The bank's blank in `folder`: its first visible regular file in path order. Fails with the
// system's text when the folder cannot be listed; gives an empty path when it holds none.
Result<std::filesystem::path> first_visible_file(const std::filesystem::path& folder);

}  // namespace vellumark
