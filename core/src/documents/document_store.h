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
#include "files/folder_descriptor.h"
#include "model/records.h"
#include "storage/connection.h"

namespace vellumark {

// The document store's folder of one client, held by descriptors: the store (`documents` in the
// data folder) and the client's folder in it.
struct DocumentFolder {
  FileDescriptor store;
  FileDescriptor client;
};

// Why the folder of a client in the document store could not be opened.
struct DocumentFolderFault {
  Failure failure;      // the operating system's error text on the folder that failed
  bool store = true;    // the store (or the data folder above it) failed, not the client's folder
  bool absent = false;  // nothing at all stands at that folder's name, not even a link
};

// Opens the folder of `client_id` in the document store `root`: the store from the data folder
// and the client's folder from the store, each once, by its one name. A link at either name is
// followed, as the data folder's own is: the data folder is the broker's, and a link there is
// the broker's own arrangement (the documents moved to another disk, a client's folder kept
// elsewhere). Everything below is then written and read relative to the two descriptors, so the
// folders opened are the folders used, whatever becomes of their paths meanwhile. With
// MissingFolder::create a missing one is made (0700). The id must satisfy the identifier rule.
// Failure: which folder failed, with the operating system's text (DocumentFolderFault); a link
// that leads round in a circle (ELOOP) is told as that: "на месте папки документов ссылка,
// которая ведёт по кругу — исправьте её, чтобы она вела на настоящую папку" ("папки документов
// клиента" for the client's folder, "папки данных программы" for the data folder).
tl::expected<DocumentFolder, DocumentFolderFault> open_document_folder(
    const std::filesystem::path& root, std::string_view client_id, MissingFolder missing);

// Copies `source` to `root/<client_id>/<document_id>.<ext>` and records it as "pending", with the
// source's file name as `source_name`. An id
// that already names a document is refused before anything is written ("документ «{id}» уже есть —
// импорт под этим идентификатором не выполнен, прежний документ не изменён"): an import never takes
// the place of another document, of this client or of another one.
// The source is opened before anything is made for the client, and the client's folder is
// entered as open_document_folder() does (made when missing). The copy is streamed and hashed on
// the way under a temporary name, flushed, read back and checked (its length equal to the file's
// size when opened, its digest equal to what was read); then its row is written, and only then is
// it renamed to its own name: a copy under its own name always has a row that names it, so that one
// a killed import left is found by its row (remove_unfinished_imports). The ids must already
// satisfy the identifier rule. Fails with the extension or empty-file message (nothing written),
// the taken-id text, open_document_folder()'s text, "файл изменился во время копирования —
// повторите импорт" or "копия не совпала с исходным файлом — повторите импорт", SQLite's message
// (the temporary copy, and a client folder it alone filled, are removed again) or the operating
// system's error text (a failed rename also takes the row back).
Result<Document> store_document(Connection& connection, const std::filesystem::path& root,
                                std::string_view client_id, std::string_view document_id,
                                const std::filesystem::path& source);

// A document just stored, with what its import holds of it: the folder its copy went to and the
// copy itself, open for reading (`copy.size` is its length). Whatever becomes of their paths
// meanwhile (a link at the store's or the client's name re-pointed, a disk mounted elsewhere),
// the import reads this copy and writes the document's picture into this folder.
struct StoredDocument {
  Document document;
  std::filesystem::path root;  // the documents root it was stored under
  DocumentFolder folder;
  OpenedFile copy;
};

// The same for a source the caller has already opened; `file_name` gives the extension and the
// name kept. The copy is held from the descriptor its check read it through.
Result<StoredDocument> store_document(Connection& connection, const std::filesystem::path& root,
                                      std::string_view client_id, std::string_view document_id,
                                      std::string_view file_name, OpenedFile& source);

// Whether the copy of `stored` is still in the store, at its name in the folder it went to, and
// whether the store's name for it (the documents root, the client's folder in it and the copy's
// name there, entered as open_document_folder() enters them) still leads to that same copy: the
// import's last look before it records the outcome. A copy removed while the import ran, with
// its client's folder or alone (or another file put at its name), leaves no document: what is
// left of the import is taken back (its picture in the folder held, then its "pending" row,
// which stays for the next start's remove_unfinished_imports should the picture stay), and the
// failure says what happened, with the system's cause: "папка документов клиента пропала во время
// импорта, документ не сохранён: {cause}" or "копия документа пропала из папки клиента во время
// импорта, документ не сохранён: {cause}". A folder the system cannot look at (a failing disk)
// keeps the row for the next start: "папка документов клиента недоступна, документ не сохранён:
// {cause}". A copy still in its folder whose store name leads elsewhere or nowhere (the client's
// folder renamed and another put in its place, the documents disk gone) leaves no document
// either: its picture and the copy are taken back from the folder held, the copy only while it
// is still at its name there, and the row goes in any case, so that no row names another file;
// the failure is "папку документов клиента переместили или заменили во время импорта, документ не
// сохранён: {cause}" or, when the store's own name no longer leads to the store entered, "папка
// документов пропала или сменилась во время импорта (диск с документами отключён или папку
// переместили), документ не сохранён: {cause}"; the cause is the system's, or "под именем копии
// теперь лежит другой файл".
Result<void> confirm_still_stored(Connection& connection, const StoredDocument& stored);

// Sets status and recognised text of a document; an unknown id changes nothing and succeeds.
Result<void> update_document_ocr(Connection& connection, std::string_view document_id,
                                 std::string_view status, std::string_view text);

// One document; an unknown id fails with "Query returned no rows".
Result<Document> select_document(Connection& connection, std::string_view document_id);

// The client's documents in text order of their ids.
Result<std::vector<Document>> select_documents(Connection& connection, std::string_view client_id);

// Removes what killed imports left under the names is_document_copy_temporary() accepts, in
// every client's folder of the store `root`, the store and those folders entered as
// open_document_folder() enters them. Must run when no import is under way.
void remove_document_temporaries(const std::filesystem::path& root);

// True for the names a document's files have while they are written: "{document id}.{extension}
// .part" with an importable extension, and "{document id}.preview.png.part", with an id that
// satisfies the identifier rule.
bool is_document_copy_temporary(std::string_view name);

// The ending of the name of the picture that shows a document whose copy the window cannot show
// itself (a PDF's first page, a smaller copy of a large picture), made beside the copy at import.
inline constexpr std::string_view kPreviewEnding = ".preview.png";

// The name of that picture for the document `document_id`: "{id}.preview.png". A document id
// holds no full stop, so the name never meets a stored copy's "{id}.{extension}".
std::string document_preview_name(std::string_view document_id);

// Takes back the imports that were stored and never finished (rows still "pending": the program
// was killed during their recognition, or their outcome could not be recorded): the copy named by
// each row and the document's picture, if any, are removed from the client's folder under `root`
// (opened as open_document_folder() does; the files only when they lie at the names this store
// gives them, never through a link at those names), then the row; a row whose folder cannot be
// opened (a link to a disk not connected) stays. The broker's own file was only read, and the
// import was never answered, so no card lists the document. Must run when no import is under way:
// at the first opening of a session. Failures are ignored; what is left is taken back at the next
// start.
void remove_unfinished_imports(Connection& connection, const std::filesystem::path& root);

// `base` when no document has that id yet, otherwise the first free "{base}-2", "{base}-3", ...
// For ids the program makes up itself, so an import never silently replaces another document.
Result<std::string> unique_document_id(Connection& connection, std::string_view base);

}  // namespace vellumark
