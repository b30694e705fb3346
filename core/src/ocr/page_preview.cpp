#include "ocr/page_preview.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/os_error.h"
#include "files/file_ops.h"
#include "files/regular_file.h"
#include "files/scratch_folder.h"
#include "ocr/ocr_file.h"
#include "ocr/ocr_runners.h"
#include "ocr/ocr_tools.h"
#include "ocr/picture_codecs.h"
#include "ocr/picture_scaling.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// The name beside `target` under which it is written before it is renamed into place.
std::string part_of(const PreviewTarget& target) { return target.name + ".part"; }

}  // namespace

Result<void> render_page_preview(int pdf, const PreviewTarget& target, const OcrEnvironment& env) {
  std::optional<fs::path> pdftoppm = find_pdf_tool("pdftoppm", env);
  if (!pdftoppm) return fail("pdftoppm не найден для PDF");
  auto scratch = ScratchFolder::create(env.scratch_root, kRecognitionScratch);
  if (!scratch) return fail(scratch.error());
  const fs::path root = scratch->path() / "page";
  // -scale-to bounds the picture, and pdftoppm's memory, whatever size the page claims.
  auto rendered =
      run_external(*pdftoppm,
                   {"-png", "-f", "1", "-l", "1", "-scale-to", std::to_string(kPreviewPixels),
                    "-singlefile", descriptor_path(pdf).string(), root.string()},
                   pdftoppm->parent_path(), env, {pdf});
  if (!rendered) return fail(rendered.error());
  const fs::path picture = root.string() + ".png";
  if (!looks_like_picture(read_file_head(picture, 8)))
    return fail("pdftoppm не нарисовал страницу");
  return copy_file_atomically_at(picture, target.folder, part_of(target), target.name);
}

Result<void> render_picture_preview(int picture, const PreviewTarget& target,
                                    const OcrEnvironment& env) {
  auto source = open_held_picture_stream(picture);
  if (!source) return fail(source.error());
  // The preview is small (a few megabytes at most): it is made in memory and written in one go.
  char* bytes = nullptr;
  std::size_t size = 0;
  std::FILE* memory = ::open_memstream(&bytes, &size);
  if (memory == nullptr) return fail(os_failure(errno, "make a preview in memory"));
  const PictureBound bound{kPreviewPixels,
                           static_cast<std::uint64_t>(kPreviewPixels) * kPreviewPixels};
  auto scaled = write_scaled_picture(source->get(), memory, bound, PictureColours::rgb, 6, env);
  std::fclose(memory);
  const std::string png(bytes, size);
  std::free(bytes);
  if (!scaled) return fail(scaled.error());
  return write_file_atomically_at(target.folder, part_of(target), target.name, png);
}

}  // namespace vellumark
