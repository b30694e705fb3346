#pragma once
// The picture that shows a stored document to the broker when the copy itself cannot be shown: a
// PDF's first page, or a smaller copy of a picture too large for the web view to hold, made once
// at import into the client's documents folder beside the copy, so the document dialog can show
// it without running anything in the page and without rendering on the window's thread.

#include <filesystem>
#include <string>

#include "base/result.h"
#include "ocr/ocr_environment.h"

namespace vellumark {

// The longest side, in pixels, of a first-page picture: enough to read a passport page on the
// screen, and the same bound for a page of any size.
inline constexpr int kPreviewPixels = 1400;

// Where a picture is put: the file `name` of the open folder `folder` (the client's folder of the
// document store, held by its descriptor: documents/document_store.h).
struct PreviewTarget {
  int folder = -1;
  std::string name;
};

// Renders the first page of the PDF held open by `pdf` (pdftoppm reads it through its
// descriptor_path(), files/regular_file.h) with pdftoppm (found as recognition finds it) to a PNG
// picture of at most kPreviewPixels on its longest side, within the environment's deadline, and
// puts it in place at `target` (written beside it under a ".part" name, then renamed). Fails with
// "pdftoppm не найден для PDF", a runner's text, "pdftoppm не нарисовал страницу" when no picture
// came, or the operating system's text; `target` is then unchanged.
Result<void> render_page_preview(int pdf, const PreviewTarget& target, const OcrEnvironment& env);

// Writes the picture held open by `picture` (a PNG or JPEG) scaled down to at most kPreviewPixels
// on its longest side, in colour, as a PNG at `target` (written beside it under a ".part" name,
// then renamed), within the environment's deadline and in the memory of a few of its rows. Fails
// with write_scaled_picture()'s texts or the operating system's; `target` is then unchanged.
Result<void> render_picture_preview(int picture, const PreviewTarget& target,
                                    const OcrEnvironment& env);

}  // namespace vellumark
