#pragma once
// Opening a bank's cached original form with the desktop's handler for its type.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "desktop/opener.h"

namespace vellumark {

// Opens the first visible regular file (in path order) of `{cache_root}/{bank_id}/original` with
// open_local_file, which opens only documents of the allowed types, and gives its path as
// displayed. Failures, in this order: check_identifier's text (before any path is built); the
// cache root's lookup failure; "оригинал {bank_id} ещё не скачан — обновится при следующей
// проверке полки" when the folder cannot be listed; "оригинал {bank_id} ещё не скачан" when it
// holds no visible file; open_local_file's text. Nothing is changed.
Result<std::string> open_original_form(Opener& opener,
                                       const Result<std::filesystem::path>& cache_root,
                                       std::string_view bank_id);

}  // namespace vellumark
