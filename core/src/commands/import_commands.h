#pragma once
// The command that brings a file the user chose into a client's documents and recognises it.

#include "dispatch/command.h"

namespace vellumark {

// `import_and_ocr` (`input`: ImportAndOcrInput {client_id, source_token, document_id}): spends the
// "import" token, opens the file once (without blocking; a regular file only), copies it from
// that descriptor into the client's document store as "pending", recognises the stored copy
// (stopped 2 s before the import's deadline, OcrSettings::import_limit from the command's start,
// so that the answer comes within it; its page images in the program's scratch folder), renders
// the picture that shows it (a PDF's first page, a smaller copy of a large picture), and only
// then records the outcome (at most kRecognisedTextCap bytes of text), so that an import killed
// on the way is still "pending" and taken back whole at the next start; it replies ImportResult
// {document, extracted, ocr_engine, ocr_message, preview_file}. A recognition failure is a
// status of the reply, never a rejection; everything up to the stored copy, and the database
// steps after it, reject with their own message.
Result<Reply> import_and_ocr_command(AppContext& app, const CommandArgs& args);

}  // namespace vellumark
