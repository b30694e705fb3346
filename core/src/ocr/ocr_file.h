#pragma once
// Text recognition of one imported file, a PDF or a picture, by outside programs: a PDF's text
// layer through pdftotext, else its first three pages as images through pdftoppm and Tesseract;
// a picture through Tesseract directly.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "ocr/ocr_environment.h"

namespace vellumark {

// The recognised text and the Tesseract program that was resolved for it.
struct OcrOutcome {
  // Picture: Tesseract's output as it came; text layer: pdftotext's output, trimmed; page
  // images: the non-blank page texts joined by an empty line, trimmed.
  std::string text;
  // The Tesseract program's path text, also when the text came from the PDF's text layer.
  std::string engine;
};

// Recognises the file at `document` (the user's own file; a relative path is made absolute, so no
// program ever reads it as an option). Runs to completion in the caller's thread and returns only
// after every program it started has ended. The failure is one text: "Tesseract не найден
// (встроенный ресурс отсутствует)" (for every file), "pdftoppm не найден для PDF", "PDF распознан
// пустым (скан без текста)", "файл не является изображением PNG, JPEG или TIFF", a runner's text,
// or the operating system's text for the temporary folder. Page images live in a private
// temporary folder that is gone when the call returns.
Result<OcrOutcome> ocr_file(const std::filesystem::path& document, const OcrEnvironment& env);

// True when `head` (a file's first bytes) begins like a PNG, JPEG or TIFF picture.
bool looks_like_picture(std::string_view head);

}  // namespace vellumark
