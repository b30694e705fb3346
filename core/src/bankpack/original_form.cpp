/*
 * Opens a bank's cached original form with the opener and gives back its displayed path. The bank
 * id is checked first, then the cache root, and only then is the first visible file of the
 * original folder looked up.
 */
#include "bankpack/original_form.h"

#include <fmt/format.h>

#include "bankpack/pack_files.h"
#include "desktop/opening.h"
#include "paths/identifier.h"

namespace vellumark {

namespace fs = std::filesystem;

Result<std::string> open_original_form(Opener& opener, const Result<fs::path>& cache_root,
                                       std::string_view bank_id) {
  // The id is checked before the cache root is used, so a bad id is reported even when the root
  // lookup failed.
  if (Result<void> id = check_identifier(bank_id); !id) return fail(id.error());
  if (!cache_root) return fail(cache_root.error());
  const fs::path folder = *cache_root / bank_id / kOriginalFolder;
  Result<fs::path> blank = first_visible_file(folder);
  if (!blank) {
    return fail(blank.error().retold(fmt::format(
        "оригинал {} ещё не скачан — обновится при следующей проверке полки", bank_id)));
  }
  // An empty path means the folder was listed but held no visible regular file.
  if (blank->empty()) return fail(fmt::format("оригинал {} ещё не скачан", bank_id));
  // The file's own name is opened; the displayed form only differs for names that are not UTF-8.
  if (Result<void> opened = open_local_file(opener, blank->native()); !opened) {
    return fail(opened.error());
  }
  // The returned path has broken UTF-8 replaced for display only.
  return display_path(*blank);
}

}  // namespace vellumark
