#pragma once
// The scan of the pack cache: every pack file is read and its envelope verified again on every
// scan, so a file edited, cut short or planted on disk is never handed on as a pack.

#include <filesystem>
#include <string>
#include <vector>

#include "model/records.h"
#include "net/artifact.h"

namespace vellumark {

// What a scan found.
struct PackScan {
  std::vector<LoadedPack> packs;    // the verified pack files, in path order
  std::vector<std::string> errors;  // one "{path}: {reason}" per rejected file, in path order
};

// Scans `root` (the cache folder): every entry with the extension "json" directly in it or in a
// folder directly in it is read as UTF-8, read as a signed envelope and verified with `key`. A
// verified file becomes a LoadedPack whose `original` is the first visible regular file of the
// `original` folder beside it; every other file becomes one rejection text. A root that cannot
// be listed gives an empty scan, and so does a folder under it for its own files. At most
// kMaxScannedPacks files are read, from at most kMaxFolderNames names of each folder (see
// pack_files.h); a cache holding more ends its rejections with one text that says so. Never fails.
PackScan scan_bank_packs(const std::filesystem::path& root, const PublicKey& key);

// The diagnostic line of a scan's rejections, without line end:
// "[bankpack] пропущено неподписанных/битых пакетов: [...]", each text in double quotes with
// backslashes, double quotes and control characters escaped, separated by ", ".
std::string skipped_packs_line(const std::vector<std::string>& errors);

}  // namespace vellumark
