#pragma once
// How the pack cache is laid out and read: which names are pack files and which are hidden, the
// order files are taken in, how a path is shown, how much one scan reads, and which folders may
// be written into. Shared by the cache scan, the original forms and the shelf synchronisation.

#include <cstddef>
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

// How much one scan of the cache reads. The shelf lists one pack per bank (28 banks today) and
// at most kMaxShelfEntries, so a cache of more packs is not one the program wrote: a scan runs
// at every start, and a cache of 100,000 folders would hold it for many seconds.
inline constexpr std::size_t kMaxScannedPacks = 256;
// The names read of one folder of the cache: a bank folder holds two, the root one per bank.
inline constexpr std::size_t kMaxFolderNames = 1024;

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

// Success when `folder` itself is a folder and not a link to one: the cache's writers make and
// remove files only inside real folders of the cache. Failure: the system's error text (ELOOP
// for a link, ENOTDIR for anything else).
Result<void> require_real_folder(const std::filesystem::path& folder);

// The visible regular files (links followed) of `folder` in listing order; entries that cannot
// be read are passed over. Fails with the system's error text when the folder cannot be listed.
Result<std::vector<std::filesystem::path>> list_visible_files(const std::filesystem::path& folder);

// The bank's blank in `folder`: its first visible regular file in path order. Fails with the
// system's text when the folder cannot be listed; gives an empty path when it holds none.
Result<std::filesystem::path> first_visible_file(const std::filesystem::path& folder);

}  // namespace vellumark
