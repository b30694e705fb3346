#include "ocr/page_preview.h"

#include <fmt/format.h>

#include "files/file_ops.h"
#include "files/regular_file.h"
#include "ocr/ocr_file.h"
#include "ocr/ocr_runners.h"
#include "ocr/ocr_tools.h"
#include "ocr/scratch_folder.h"

namespace vellumark {

namespace fs = std::filesystem;

std::string page_preview_name(std::string_view document_id) {
  return fmt::format("{}.preview.png", document_id);
}

Result<void> render_page_preview(const fs::path& pdf, const fs::path& target,
                                 const OcrEnvironment& env) {
  std::optional<fs::path> pdftoppm = find_pdf_tool("pdftoppm", env);
  if (!pdftoppm) return fail("pdftoppm не найден для PDF");
  auto scratch = ScratchFolder::create(env.temp_root);
  if (!scratch) return fail(scratch.error());
  const fs::path root = scratch->path() / "page";
  // -scale-to bounds the picture, and pdftoppm's memory, whatever size the page claims.
  auto rendered =
      run_external(*pdftoppm,
                   {"-png", "-f", "1", "-l", "1", "-scale-to", std::to_string(kPreviewPixels),
                    "-singlefile", fs::absolute(pdf).string(), root.string()},
                   pdftoppm->parent_path(), env);
  if (!rendered) return fail(rendered.error());
  const fs::path picture = root.string() + ".png";
  if (!looks_like_picture(read_file_head(picture, 8)))
    return fail("pdftoppm не нарисовал страницу");
  fs::path part = target;
  part += ".part";
  return copy_file_atomically(picture, part, target);
}

}  // namespace vellumark
