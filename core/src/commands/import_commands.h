#pragma once
// The command that brings a file the user chose into a client's documents and recognises it, and
// the one that lists a client's stored documents as their imports answered.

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

// `list_documents` (`clientId`, used as given): the client's stored documents in id order, each
// its Document followed by what its import's reply gave beside it, read again from the row and
// the store: `extracted` (the values found in a "done" document's text, else {}) and
// `preview_file` (the picture made beside the copy at import, "" when there is none). A card
// that never heard an import's reply (the program ended before the card was saved) shows the
// document from it. Failure: the database's message.
Result<Reply> list_documents_command(AppContext& app, const CommandArgs& args);

}  // namespace vellumark
