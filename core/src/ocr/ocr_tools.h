#pragma once
// Where the recognition programs and Tesseract's language data are found. Everything is looked up
// afresh on each recognition; nothing is cached.

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "ocr/ocr_environment.h"
#include "ocr/ocr_runners.h"

namespace vellumark {

// A shipped program (tesseract/tesseract, poppler/pdftotext, poppler/pdftoppm) counts only when
// no other user can write it or any folder on its way; otherwise it is passed over as absent.

// The folder of recognition tools shipped with the program, or nullopt. `resource_dir` is the
// program's resource folder when the caller knows one: it qualifies when it holds
// tesseract/tesseract or tessdata/rus.traineddata, else its "resources" sub-folder when that holds
// tesseract/tesseract; otherwise (and without a resource folder) find_resources_dir. Never fails.
std::optional<std::filesystem::path> ocr_resources_dir(
    const std::optional<std::filesystem::path>& resource_dir,
    const std::filesystem::path& program_file);

// The tools folder beside the program file: its folder's "resources" when that holds
// tesseract/tesseract or tessdata/rus.traineddata, else "../../resources" (canonical) when that
// holds tesseract/tesseract; nullopt otherwise or when `program_file` has no folder.
std::optional<std::filesystem::path> find_resources_dir(const std::filesystem::path& program_file);

// The running program's own file (/proc/self/exe), or an empty path when it cannot be read.
std::filesystem::path own_program_file();

// The Tesseract program and its language data. Tesseract, first hit: TESSERACT_PATH (valid UTF-8,
// naming a file), the resources' tesseract/tesseract, PATH, the fixed locations. Language data,
// first folder holding rus.traineddata: the resources' tesseract/tessdata, tessdata and
// resources/tessdata, TESSDATA_PREFIX itself, tessdata beside the program and one level up, then
// the system's folders; "rus+eng" when eng.traineddata is there too, else "rus" (also without
// any folder, when Tesseract's own default applies). Fails with "Tesseract не найден (встроенный
// ресурс отсутствует)".
Result<TesseractSetup> find_tesseract(const OcrEnvironment& env);

// A PDF utility ("pdftotext", "pdftoppm" or "pdfinfo"): the resources' poppler/{name}, else PATH.
std::optional<std::filesystem::path> find_pdf_tool(std::string_view name,
                                                   const OcrEnvironment& env);

}  // namespace vellumark
