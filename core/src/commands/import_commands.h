#pragma once
// The command that brings a file the user chose into a client's documents and recognises it.

#include "dispatch/command.h"

namespace vellumark {

// `import_and_ocr` (`input`: ImportAndOcrInput {client_id, source_token, document_id}): spends the
// "import" token, copies the file into the client's document store as "pending", recognises the
// user's own file, records the outcome and replies ImportResult {document, extracted, ocr_engine,
// ocr_message}. A recognition failure is a status of the reply, never a rejection; everything up
// to the stored copy, and the database steps after it, reject with their own message.
Result<Reply> import_and_ocr_command(AppContext& app, const CommandArgs& args);

}  // namespace vellumark
