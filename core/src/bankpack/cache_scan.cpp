#include "bankpack/cache_scan.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "bankpack/envelope.h"
#include "bankpack/pack_files.h"
#include "base/os_error.h"
#include "base/utf8.h"
#include "files/folder_entries.h"
#include "files/regular_file.h"
#include "json/json_messages.h"
#include "json/records_json.h"
#include "net/http_client.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// The pack files one or two levels below the root, in path order, at most kMaxScannedPacks of
// them from at most kMaxFolderNames names of each folder.
struct Candidates {
  std::vector<fs::path> files;
  bool cut = false;  // true when the cache held more than one scan reads
};

// The names of `folder` sorted by their bytes: for names of one folder this is path order.
Result<CappedNames> sorted_names(const fs::path& folder) {
  Result<CappedNames> names = list_folder_names(folder.native(), kMaxFolderNames);
  if (names) std::sort(names->names.begin(), names->names.end());
  return names;
}

Candidates candidate_files(const fs::path& root) {
  Candidates found;
  Result<CappedNames> names = sorted_names(root);
  if (!names) return found;
  found.cut = names->cut;
  const auto take = [&found](fs::path path) {
    if (found.files.size() == kMaxScannedPacks) {
      found.cut = true;
      return false;
    }
    found.files.push_back(std::move(path));
    return true;
  };
  for (const std::string& name : names->names) {
    fs::path path = root / name;
    std::error_code error;
    if (fs::is_directory(path, error)) {
      Result<CappedNames> inner = sorted_names(path);
      if (!inner) continue;
      found.cut = found.cut || inner->cut;
      for (const std::string& inner_name : inner->names) {
        if (is_pack_file_name(inner_name) && !take(path / inner_name)) return found;
      }
    } else if (is_pack_file_name(name) && !take(std::move(path))) {
      return found;
    }
  }
  return found;
}

// The whole file as UTF-8 text, or the rejection reason. A cached pack was a downloaded text, so
// it is never longer than one; a FIFO, device or link at its name is refused without waiting.
Result<std::string> read_text(const fs::path& path) {
  // The path is named once, before the reason, by the caller.
  tl::expected<std::string, int> text = read_capped_file(path, kMaxTextBytes);
  if (!text) return fail(os_failure(text.error(), ""));
  if (!is_valid_utf8(*text)) return fail("stream did not contain valid UTF-8");
  return std::move(*text);
}

// The rejection reason of one pack file, or its LoadedPack.
Result<LoadedPack> load_pack_file(const fs::path& path, const PublicKey& key) {
  const std::string shown = display_path(path);
  Result<std::string> text = read_text(path);
  if (!text) return fail(text.error().within(shown));
  Result<SignedPackEnvelope> envelope = parse_signed_pack_envelope(*text);
  if (!envelope) {
    return fail(fmt::format("{}: не конверт подписи ({})", shown, envelope.error().trail));
  }
  if (Result<void> verified = verify_envelope(*envelope, key); !verified) {
    return fail(verified.error().within(shown));
  }
  LoadedPack pack{shown, std::move(envelope->payload), std::move(envelope->sha256), std::nullopt};
  Result<fs::path> blank = first_visible_file(path.parent_path() / kOriginalFolder);
  if (blank && !blank->empty()) pack.original = display_path(*blank);
  return pack;
}

}  // namespace

PackScan scan_bank_packs(const fs::path& root, const PublicKey& key) {
  Candidates candidates = candidate_files(root);
  PackScan scan;
  for (const fs::path& path : candidates.files) {
    Result<LoadedPack> pack = load_pack_file(path, key);
    if (pack) {
      scan.packs.push_back(std::move(*pack));
    } else {
      scan.errors.push_back(std::move(pack.error().trail));
    }
  }
  if (candidates.cut) {
    scan.errors.push_back(fmt::format(
        "{}: кэш больше, чем читает одна проверка ({} файлов пакетов, {} имён в папке), "
        "остальное не прочитано",
        display_path(root), kMaxScannedPacks, kMaxFolderNames));
  }
  return scan;
}

std::string skipped_packs_line(const std::vector<std::string>& errors) {
  std::string quoted;
  for (const std::string& error : errors) {
    if (!quoted.empty()) quoted += ", ";
    quoted += quote_text(error);
  }
  return fmt::format("[bankpack] пропущено неподписанных/битых пакетов: [{}]", quoted);
}

}  // namespace vellumark
