/*
 * Finds the outside programs and data that recognition needs: the Tesseract program, its
 * language-data folder and language choice, the poppler PDF tools, and the resources folder
 * shipped with the program. Tesseract is looked up in a fixed order: an explicit path from the
 * environment, then the resources folder, then PATH, then fixed locations. The PDF tools come from
 * the resources folder, then PATH. find_tesseract builds one TesseractSetup from these searches. A
 * shipped program counts only when other users cannot change it.
 */
#include "ocr/ocr_tools.h"

#include "base/process.h"
#include "base/text.h"
#include "base/utf8.h"
#include "files/file_ops.h"
#include "files/file_safety.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTesseract = "tesseract";
constexpr std::string_view kNoTesseract = "Tesseract не найден (встроенный ресурс отсутствует)";

// A program shipped in a resources folder runs with the broker's rights, so it counts only when
// no other user can change it or any folder on its way (see file_safety.h); one that others may
// write is passed over as if it were not there.
bool shipped_program(const fs::path& program) {
  return regular_file_exists(program) && safe_from_other_users(program);
}

// In the shipped layout the program sits in a folder of its own name: folder/tesseract/tesseract.
bool holds_tesseract(const fs::path& folder) {
  return shipped_program(folder / kTesseract / kTesseract);
}

// Only Russian data makes a folder qualify. English data only widens the language choice later.
bool holds_russian_data(const fs::path& folder) {
  return regular_file_exists(folder / "rus.traineddata");
}

// The language-data folders in the order they are tried.
std::vector<fs::path> tessdata_candidates(const OcrEnvironment& env, const fs::path& exe) {
  std::vector<fs::path> candidates;
  if (env.resources_dir) {
    candidates.push_back(*env.resources_dir / kTesseract / "tessdata");
    candidates.push_back(*env.resources_dir / "tessdata");
    candidates.push_back(*env.resources_dir / "resources" / "tessdata");
  }
  if (env.tessdata_prefix && !env.tessdata_prefix->empty() && is_valid_utf8(*env.tessdata_prefix)) {
    candidates.emplace_back(*env.tessdata_prefix);
  }
  // Folders beside the program and one level above it come after those from the environment. A
  // path with no parent adds neither.
  if (exe.has_parent_path()) {
    fs::path exe_dir = exe.parent_path();
    candidates.push_back(exe_dir / "tessdata");
    if (exe_dir.has_parent_path()) candidates.push_back(exe_dir.parent_path() / "tessdata");
  }
  candidates.insert(candidates.end(), env.system_tessdata_dirs.begin(),
                    env.system_tessdata_dirs.end());
  return candidates;
}

std::optional<fs::path> tesseract_program(const OcrEnvironment& env) {
  // An explicit path must be non-empty, valid UTF-8 and a regular file. Otherwise the search falls
  // through to the resources folder.
  if (env.tesseract_path && !env.tesseract_path->empty() && is_valid_utf8(*env.tesseract_path) &&
      regular_file_exists(*env.tesseract_path)) {
    return fs::path(*env.tesseract_path);
  }
  if (env.resources_dir && holds_tesseract(*env.resources_dir)) {
    return *env.resources_dir / kTesseract / kTesseract;
  }
  if (env.path_variable) {
    if (auto found = find_on_path(kTesseract, *env.path_variable)) return found;
  }
  for (const fs::path& location : env.tesseract_locations) {
    if (regular_file_exists(location)) return location;
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> find_resources_dir(const fs::path& program_file) {
  // A bare file name gives no folder to search from.
  if (program_file.empty() || !program_file.has_parent_path()) return std::nullopt;
  const fs::path folder = program_file.parent_path();
  const fs::path beside = folder / "resources";
  if (holds_tesseract(beside) || holds_russian_data(beside / "tessdata")) return beside;
  // This is two levels above the program's folder. For example, /opt/app/bin/x gives
  // /opt/resources. It qualifies only by holding Tesseract, never by language data alone.
  const fs::path above = folder.parent_path().parent_path() / "resources";
  if (holds_tesseract(above)) {
    std::error_code ignored;
    fs::path canonical = fs::canonical(above, ignored);
    // If canonicalisation fails, the path comes back empty and the uncanonical folder is returned
    // instead.
    return canonical.empty() ? above : canonical;
  }
  return std::nullopt;
}

std::optional<fs::path> ocr_resources_dir(const std::optional<fs::path>& resource_dir,
                                          const fs::path& program_file) {
  // An explicitly given folder is accepted as itself or as its "resources" subfolder before any
  // search from the program file.
  if (resource_dir) {
    if (holds_tesseract(*resource_dir) || holds_russian_data(*resource_dir / "tessdata")) {
      return resource_dir;
    }
    if (holds_tesseract(*resource_dir / "resources")) return *resource_dir / "resources";
  }
  return find_resources_dir(program_file);
}

fs::path own_program_file() {
  std::error_code error;
  // A failed read gives an empty path, for which find_resources_dir returns nothing.
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : self;
}

Result<TesseractSetup> find_tesseract(const OcrEnvironment& env) {
  std::optional<fs::path> exe = tesseract_program(env);
  if (!exe) return fail(std::string(kNoTesseract));
  // Relative names (from TESSERACT_PATH) are made absolute: the run happens in another folder.
  std::error_code ignored;
  fs::path absolute = fs::absolute(*exe, ignored);
  TesseractSetup setup;
  setup.exe = absolute.empty() ? *exe : absolute;
  // When no candidate folder holds rus.traineddata, the language stays "rus" and no --tessdata-dir
  // is passed.
  setup.lang = "rus";
  // The first folder with Russian data wins. Only that folder is checked for English data.
  for (const fs::path& folder : tessdata_candidates(env, setup.exe)) {
    if (!holds_russian_data(folder)) continue;
    fs::path absolute_folder = fs::absolute(folder, ignored);
    setup.tessdata_dir = absolute_folder.empty() ? folder : absolute_folder;
    if (regular_file_exists(folder / "eng.traineddata")) setup.lang = "rus+eng";
    break;
  }
  if (setup.exe.has_parent_path()) setup.exe_dir = setup.exe.parent_path();
  return setup;
}

// A shipped tool that fails the safety check is passed over for PATH. There are no fixed locations
// after that.
std::optional<fs::path> find_pdf_tool(std::string_view name, const OcrEnvironment& env) {
  if (env.resources_dir) {
    fs::path shipped = *env.resources_dir / "poppler" / name;
    if (shipped_program(shipped)) return shipped;
  }
  if (env.path_variable) return find_on_path(name, *env.path_variable);
  return std::nullopt;
}

}  // namespace vellumark
