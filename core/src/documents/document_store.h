#pragma once
// Imported documents: copies under `documents/<client id>/` in the application-data folder and
// their rows in the database, from "pending" to the status that text recognition leaves.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "documents/document_types.h"
#include "files/file_ops.h"
#include "model/records.h"
#include "storage/connection.h"

namespace vellumark {

// Copies `source` to `root/<client_id>/<document_id>.<ext>` and records it as "pending",
// replacing an existing row of the same document id. The source is opened before anything is
// made for the client. The copy is streamed and hashed on the way under a temporary name,
// flushed, read back and checked (its length equal to the file's size when opened, its digest
// equal to what was read), and only then renamed over any earlier copy. The ids must already
// satisfy the identifier rule. Fails with the extension or empty-file message (nothing
// written), "файл изменился во время копирования — повторите импорт" or "копия не совпала с
// исходным файлом — повторите импорт" (an earlier copy stays as it was), the operating system's
// error text, or SQLite's message (the new copy and a client folder it alone filled are then
// removed again; a copy that replaced an earlier file of the same name stays).
Result<Document> store_document(Connection& connection, const std::filesystem::path& root,
                                std::string_view client_id, std::string_view document_id,
                                const std::filesystem::path& source);

// The same for a source the caller has already opened; `file_name` gives the extension.
Result<Document> store_document(Connection& connection, const std::filesystem::path& root,
                                std::string_view client_id, std::string_view document_id,
                                std::string_view file_name, OpenedFile& source);

// Sets status and recognised text of a document; an unknown id changes nothing and succeeds.
Result<void> update_document_ocr(Connection& connection, std::string_view document_id,
                                 std::string_view status, std::string_view text);

// One document; an unknown id fails with "Query returned no rows".
Result<Document> select_document(Connection& connection, std::string_view document_id);

// The client's documents in text order of their ids.
Result<std::vector<Document>> select_documents(Connection& connection, std::string_view client_id);

// True for the name a document's copy has while it is written: "{document id}.{extension}.part"
// with an importable extension and an id that satisfies the identifier rule.
bool is_document_copy_temporary(std::string_view name);

// `base` when no document has that id yet, otherwise the first free "{base}-2", "{base}-3", ...
// For ids the program makes up itself, so an import never silently replaces another document.
Result<std::string> unique_document_id(Connection& connection, std::string_view base);

}  // namespace vellumark
