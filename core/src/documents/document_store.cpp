#include "documents/document_store.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>

#include "base/log_names.h"
#include "base/os_error.h"
#include "base/sha256.h"
#include "files/file_ops.h"
#include "files/file_rename.h"
#include "files/folder_descriptor.h"
#include "files/regular_file.h"
#include "files/stale_files.h"
#include "paths/identifier.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// The store and the clients' folders in it are entered through a link at their names: the data
// folder is the broker's, and a link there is the broker's own arrangement.
constexpr LinkRule kStoreLinks = LinkRule::follow;

// Appended to a copy's name while it is written; the copy gets its own name once it is checked.
constexpr std::string_view kCopySuffix = ".part";

// A plain insert: a document id that is taken fails here too, never replacing the row.
constexpr std::string_view kInsertDocument =
    "INSERT INTO documents (id, client_id, document_type, file_path, file_hash, ocr_status, "
    "ocr_text, source_name)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, 'pending', '', ?6)";

constexpr std::string_view kDocumentColumns =
    "SELECT id, client_id, document_type, file_path, file_hash, ocr_status, expires_at, "
    "ocr_text, source_name\n";

// The length and SHA-256 (64 lower-case hex digits) of a stream of bytes.
struct Digest {
  std::uint64_t size = 0;
  std::string sha256;
};

// Feeds chunks to SHA-256 and counts them.
class DigestBuilder {
 public:
  bool ready() const { return sha256_.ready(); }
  void add(std::span<const unsigned char> chunk) {
    sha256_.update(chunk);
    size_ += chunk.size();
  }
  Digest finish() { return {size_, sha256_.hex()}; }

 private:
  Sha256 sha256_;
  std::uint64_t size_ = 0;
};

constexpr std::string_view kNoDigest = "SHA-256 недоступен";

// Copies the rest of `source` into a fresh file `temporary` of the open folder `folder` and gives
// the digest of what it read.
Result<Digest> copy_and_digest(OpenedFile& source, int folder, const std::string& temporary) {
  DigestBuilder digest;
  if (!digest.ready()) return fail(std::string(kNoDigest));
  auto copied = copy_into_private_file_at(
      source, folder, temporary, [&](std::span<const unsigned char> chunk) { digest.add(chunk); });
  if (!copied) return fail(copied.error());
  return digest.finish();
}

// The digest of the open `file` as it now reads back, from where it stands.
Result<Digest> digest_file(const FileDescriptor& file) {
  DigestBuilder digest;
  if (!digest.ready()) return fail(std::string(kNoDigest));
  auto read = read_chunks(file, [&](std::span<const unsigned char> chunk) { digest.add(chunk); });
  if (!read) return fail(read.error());
  return digest.finish();
}

Result<Document> read_document_row(const Statement& stmt) {
  Document document;
  std::string* texts[] = {&document.id,        &document.client_id, &document.document_type,
                          &document.file_path, &document.file_hash, &document.ocr_status};
  for (int i = 0; i < 6; ++i) {
    auto text = stmt.column_text(i);
    if (!text) return fail(text.error());
    *texts[i] = std::move(*text);
  }
  auto expires = stmt.column_optional_text(6);
  if (!expires) return fail(expires.error());
  document.expires_at = std::move(*expires);
  auto ocr_text = stmt.column_text(7);
  if (!ocr_text) return fail(ocr_text.error());
  document.ocr_text = std::move(*ocr_text);
  auto source_name = stmt.column_text(8);
  if (!source_name) return fail(source_name.error());
  document.source_name = std::move(*source_name);
  return document;
}

// The document `document_id` as stored, or nullopt when there is none.
Result<std::optional<Document>> find_document(Connection& connection,
                                              std::string_view document_id) {
  auto stmt = connection.prepare(std::string(kDocumentColumns) + "FROM documents WHERE id = ?1");
  if (!stmt) return fail(stmt.error());
  if (auto ok = stmt->bind_text(1, document_id); !ok) return fail(ok.error());
  auto found = stmt->step();
  if (!found) return fail(found.error());
  if (!*found) return std::optional<Document>();
  auto document = read_document_row(*stmt);
  if (!document) return fail(document.error());
  return std::optional<Document>(std::move(*document));
}

// Writes `document` as a new "pending" row with an empty text.
Result<void> write_pending_row(Connection& connection, const Document& document) {
  auto stmt = connection.prepare(kInsertDocument);
  if (!stmt) return fail(stmt.error());
  for (auto ok :
       {stmt->bind_text(1, document.id), stmt->bind_text(2, document.client_id),
        stmt->bind_text(3, document.document_type), stmt->bind_text(4, document.file_path),
        stmt->bind_text(5, document.file_hash), stmt->bind_text(6, document.source_name)}) {
    if (!ok) return fail(ok.error());
  }
  return stmt->run();
}

Result<void> delete_pending_row(Connection& connection, std::string_view document_id) {
  auto stmt = connection.prepare("DELETE FROM documents WHERE id = ?1 AND ocr_status = 'pending'");
  if (!stmt) return fail(stmt.error());
  if (auto ok = stmt->bind_text(1, document_id); !ok) return fail(ok.error());
  return stmt->run();
}

// One row whose import never finished.
struct Unfinished {
  std::string id;
  std::string client_id;
  std::string file_name;  // of the copy the row names
};

// Removes the files of the unfinished import `unfinished` from its client's folder in the
// document store `root`: the copy, when the row names it by the store's own name, and the
// picture. True when none of them is left.
bool remove_unfinished_files(const fs::path& root, const Unfinished& unfinished) {
  if (!check_identifier(unfinished.id) || !check_identifier(unfinished.client_id)) return true;
  auto folder = open_document_folder(root, unfinished.client_id, MissingFolder::fail);
  // With nothing at the store's or the client's name there is no copy; a folder that cannot be
  // opened now (a link to a disk not connected) is tried again at the next start, its rows with it.
  if (!folder) return folder.error().absent;
  std::vector<std::string> names = {document_preview_name(unfinished.id)};
  const std::optional<std::string_view> extension = file_extension(unfinished.file_name);
  if (extension && is_importable_file_name(unfinished.file_name) &&
      unfinished.file_name == fmt::format("{}.{}", unfinished.id, *extension)) {
    names.push_back(unfinished.file_name);
  }
  bool gone = true;
  for (const std::string& name : names) {
    if (::unlinkat(folder->client.get(), name.c_str(), 0) != 0 && errno != ENOENT) gone = false;
  }
  return gone;
}

// The failure of opening the folder `folder`, the broker's `place` ("папки документов"), with
// `error`. Links there are followed, so ELOOP is a link that leads round in a circle (to itself,
// or through other links back to where it stands), never a link refused.
Failure store_folder_failure(int error, const fs::path& folder, std::string_view place) {
  Failure failure = os_failure(error, "open folder " + private_name(folder));
  if (error != ELOOP) return failure;
  return std::move(failure).retold(
      fmt::format("на месте {} ссылка, которая ведёт по кругу — исправьте её, чтобы она вела на "
                  "настоящую папку",
                  place));
}

// Which folder of the document store is entered.
enum class Place { store, client };

// Enters `folder` from the folder held by `above`, once, by its one name, a link there followed
// (made when missing, with MissingFolder::create). Failure: which folder failed and why.
tl::expected<FileDescriptor, DocumentFolderFault> enter_folder(int above, const fs::path& folder,
                                                               Place place, MissingFolder missing) {
  const std::string name = folder.filename().string();
  auto held = open_folder_at(above, name, missing, kStoreLinks);
  if (held) return std::move(*held);
  auto there = entry_type_at(above, name);
  const bool absent = held.error() == ENOENT && there && !*there;
  const bool store = place == Place::store;
  return tl::unexpected(DocumentFolderFault{
      store_folder_failure(held.error(), folder,
                           store ? "папки документов" : "папки документов клиента"),
      store, absent});
}

// The document store `root` itself, entered from the data folder as open_document_folder() enters
// it.
tl::expected<FileDescriptor, DocumentFolderFault> open_store_folder(const fs::path& root,
                                                                    MissingFolder missing) {
  const fs::path data = root.parent_path();
  if (missing == MissingFolder::create) {
    if (auto made = create_private_folders(data); !made) {
      return tl::unexpected(DocumentFolderFault{made.error()});
    }
  }
  auto parent = open_folder(data, LinkRule::follow);
  if (!parent) {
    return tl::unexpected(
        DocumentFolderFault{store_folder_failure(parent.error(), data, "папки данных программы")});
  }
  return enter_folder(parent->get(), root, Place::store, missing);
}

// What happened to a stored copy that is no longer in the store, as the broker reads it.
constexpr std::string_view kFolderGone = "папка документов клиента пропала во время импорта";
constexpr std::string_view kCopyGone = "копия документа пропала из папки клиента во время импорта";
constexpr std::string_view kFolderUnavailable = "папка документов клиента недоступна";
// The copy is still where it was put, but the store's name for it leads elsewhere or nowhere.
constexpr std::string_view kStoreMoved =
    "папка документов пропала или сменилась во время импорта (диск с документами отключён или "
    "папку переместили)";
constexpr std::string_view kClientMoved =
    "папку документов клиента переместили или заменили во время импорта";

// Why a stored copy is no longer in the store.
struct CopyLoss {
  Failure failure;   // `what` happened, the document is not kept, and the system's cause
  bool gone = true;  // certainly gone; false when the system cannot say (a failing disk)
};

std::string not_kept(std::string_view what) {
  return fmt::format("{}, документ не сохранён: ", what);
}

CopyLoss lost_copy(std::string_view what, int error, std::string_view step, bool gone = true) {
  return {os_failure(error, step).prefixed(not_kept(what)), gone};
}

// The name of the copy of `stored` in its client's folder.
std::string copy_name(const StoredDocument& stored) {
  return fs::path(stored.document.file_path).filename().string();
}

// Why the copy of `stored` is no longer at its name in the folder it went to; nullopt while it
// is.
std::optional<CopyLoss> copy_loss(const StoredDocument& stored) {
  const int client = stored.folder.client.get();
  const std::string copy = copy_name(stored);
  const std::string step = "look at " + private_name(stored.document.file_path);
  struct stat folder {};
  if (::fstat(client, &folder) != 0) return lost_copy(kFolderUnavailable, errno, step, false);
  // A removed folder keeps no link to it; its open descriptor still answers.
  if (folder.st_nlink == 0) return lost_copy(kFolderGone, ENOENT, step);
  auto there = identity_at(client, copy);
  if (!there) {
    const int error = there.error();
    return lost_copy(error == ENOENT ? kCopyGone : kFolderUnavailable, error, step,
                     error == ENOENT);
  }
  auto held = identity_of(stored.copy.descriptor.get());
  if (!held) return lost_copy(kFolderUnavailable, held.error(), step, false);
  // Another file at the copy's name is not the copy that was checked and recognised.
  if (*held != *there) {
    CopyLoss loss = lost_copy(kCopyGone, ENOENT, step);
    loss.failure = Failure(loss.failure.text, "another file stands at its name").within(step);
    return loss;
  }
  return std::nullopt;
}

// Why the store's name for the copy of `stored` (the store, the client's folder in it and the
// copy's name there, entered as the store enters them) no longer leads to the copy held, whose
// identity is `held`; nullopt while it does. The folder the copy went to may still hold it, but a
// row names the copy by that name: were the client's folder renamed and another put in its place,
// or the documents disk gone, the row would name whatever stands there now.
std::optional<Failure> name_loss(const StoredDocument& stored, const FileIdentity& held) {
  const std::string step = "follow the store's name " + private_name(stored.document.file_path);
  // The store's name is followed first, and told apart from the client's: a documents disk
  // unmounted leaves its mount point empty (the store's name then leads to another, empty folder,
  // with no client's folder in it), and what the broker must hear of is the disk, not the client.
  auto store = open_store_folder(stored.root, MissingFolder::fail);
  if (!store) return store.error().failure.prefixed(not_kept(kStoreMoved)).within(step);
  auto store_was = identity_of(stored.folder.store.get());
  auto store_is = identity_of(store->get());
  const std::string_view what =
      store_was && store_is && *store_was == *store_is ? kClientMoved : kStoreMoved;
  auto client = enter_folder(store->get(), stored.root / stored.document.client_id, Place::client,
                             MissingFolder::fail);
  if (!client) return client.error().failure.prefixed(not_kept(what)).within(step);
  auto there = identity_at(client->get(), copy_name(stored));
  if (!there) return os_failure(there.error(), step).prefixed(not_kept(what));
  if (*there != held) {
    return Failure(not_kept(what) + "под именем копии теперь лежит другой файл",
                   "another file stands at the copy's name")
        .within(step);
  }
  return std::nullopt;
}

// Takes the import of `stored` back from the folder it went to: its picture, and the copy while
// the copy's name there still leads to the copy held (`held`), never another file put there.
void take_back_held_files(const StoredDocument& stored, const FileIdentity& held) {
  const int client = stored.folder.client.get();
  ::unlinkat(client, document_preview_name(stored.document.id).c_str(), 0);
  const std::string copy = copy_name(stored);
  if (identity_at(client, copy) == held) ::unlinkat(client, copy.c_str(), 0);
}

}  // namespace

bool is_document_copy_temporary(std::string_view name) {
  if (!name.ends_with(kCopySuffix)) return false;
  std::string_view copy = name.substr(0, name.size() - kCopySuffix.size());
  if (copy.ends_with(kPreviewEnding)) {
    return check_identifier(copy.substr(0, copy.size() - kPreviewEnding.size())).has_value();
  }
  const std::size_t stop = copy.rfind('.');
  if (stop == std::string_view::npos || !is_importable_file_name(copy)) return false;
  return check_identifier(copy.substr(0, stop)).has_value();
}

void remove_document_temporaries(const fs::path& root) {
  remove_temporaries_below(root, is_document_copy_temporary, kStoreLinks);
}

std::string document_preview_name(std::string_view document_id) {
  return fmt::format("{}{}", document_id, kPreviewEnding);
}

void remove_unfinished_imports(Connection& connection, const fs::path& root) {
  auto stmt = connection.prepare(
      "SELECT id, client_id, file_path FROM documents WHERE ocr_status = 'pending'");
  if (!stmt) return;
  auto rows = stmt->collect([](const Statement& row) -> Result<Unfinished> {
    auto id = row.column_text(0);
    auto client_id = row.column_text(1);
    auto file_path = row.column_text(2);
    if (!id || !client_id || !file_path) return fail("unreadable document row");
    return Unfinished{std::move(*id), std::move(*client_id),
                      fs::path(*file_path).filename().string()};
  });
  if (!rows) return;
  for (const Unfinished& unfinished : *rows) {
    if (!remove_unfinished_files(root, unfinished)) continue;
    (void)delete_pending_row(connection, unfinished.id);
  }
}

Result<Document> store_document(Connection& connection, const fs::path& root,
                                std::string_view client_id, std::string_view document_id,
                                const fs::path& source) {
  std::string file_name = source.filename().string();
  if (auto type = document_type_of(file_name); !type) return fail(type.error());
  // Opened before anything is made for the client, so a file that cannot be read leaves nothing.
  auto opened = open_for_reading(source);
  if (!opened) return fail(opened.error());
  auto stored = store_document(connection, root, client_id, document_id, file_name, *opened);
  if (!stored) return fail(stored.error());
  return std::move(stored->document);
}

tl::expected<DocumentFolder, DocumentFolderFault> open_document_folder(const fs::path& root,
                                                                       std::string_view client_id,
                                                                       MissingFolder missing) {
  auto store = open_store_folder(root, missing);
  if (!store) return tl::unexpected(std::move(store.error()));
  auto client = enter_folder(store->get(), root / std::string(client_id), Place::client, missing);
  if (!client) return tl::unexpected(std::move(client.error()));
  return DocumentFolder{std::move(*store), std::move(*client)};
}

Result<StoredDocument> store_document(Connection& connection, const fs::path& root,
                                      std::string_view client_id, std::string_view document_id,
                                      std::string_view file_name, OpenedFile& source) {
  auto type = document_type_of(file_name);
  if (!type) return fail(type.error());
  std::string extension(*file_extension(file_name));
  if (source.size == 0) return fail("пустой файл нельзя импортировать");
  // Another document's id is refused before anything is made: its row, copy and picture stay.
  auto earlier = find_document(connection, document_id);
  if (!earlier) return fail(earlier.error());
  if (*earlier) {
    return fail(fmt::format(
        "документ «{}» уже есть — импорт под этим идентификатором не выполнен, прежний документ "
        "не изменён",
        document_id));
  }

  auto folder = open_document_folder(root, client_id, MissingFolder::create);
  if (!folder) return fail(folder.error().failure);
  const int client = folder->client.get();
  const std::string copy = fmt::format("{}.{}", document_id, extension);
  const std::string temporary = copy + std::string(kCopySuffix);
  // What was made for this import and nothing else: the temporary copy, and the client's folder
  // when that copy was all it held.
  auto take_back_copy = [&] {
    ::unlinkat(client, temporary.c_str(), 0);
    ::unlinkat(folder->store.get(), std::string(client_id).c_str(), AT_REMOVEDIR);
  };

  auto copied = copy_and_digest(source, client, temporary);
  if (!copied) {
    take_back_copy();
    return fail(copied.error());
  }
  // The temporary copy must hold exactly the file as it was when opened: a file emptied or
  // rewritten meanwhile, or a copy that reads back otherwise, is never kept. The descriptor it
  // is read back through is the copy the import goes on with.
  std::optional<Failure> refusal;
  std::optional<OpenedFile> held;
  if (copied->size != source.size) {
    refusal = "файл изменился во время копирования — повторите импорт";
  } else if (auto opened = open_regular_file_at(client, temporary); !opened) {
    refusal = os_failure(opened.error(), "open " + private_name(temporary));
  } else if (auto written = digest_file(opened->descriptor); !written) {
    refusal = written.error();
  } else if (written->size != copied->size || written->sha256 != copied->sha256) {
    refusal = "копия не совпала с исходным файлом — повторите импорт";
  } else {
    held = std::move(*opened);
  }
  if (refusal) {
    take_back_copy();
    return fail(*refusal);
  }

  Document document;
  document.id = std::string(document_id);
  document.client_id = std::string(client_id);
  document.document_type = *type;
  document.file_path = (root / document.client_id / copy).string();
  document.file_hash = copied->sha256;
  document.ocr_status = "pending";
  document.source_name = std::string(file_name);

  // The row comes before the copy's own name, so that no copy is ever under it without a row.
  if (auto written = write_pending_row(connection, document); !written) {
    // An unknown client (or one whose card was never saved) violates the foreign key.
    take_back_copy();
    return fail(written.error());
  }
  if (auto moved = rename_file_at(client, temporary, copy); !moved) {
    take_back_copy();
    // A row may not name a copy that is not there; should this fail, the row stays "pending",
    // and the next start takes it back.
    (void)delete_pending_row(connection, document_id);
    return fail(moved.error());
  }
  return StoredDocument{std::move(document), root, std::move(*folder), std::move(*held)};
}

Result<void> confirm_still_stored(Connection& connection, const StoredDocument& stored) {
  if (std::optional<CopyLoss> loss = copy_loss(stored)) {
    // The copy is gone: what is left of the import is its picture, if the folder is still there
    // (never the file at the copy's name, which is not the import's any more), and its row.
    if (loss->gone) {
      const std::string picture = document_preview_name(stored.document.id);
      if (::unlinkat(stored.folder.client.get(), picture.c_str(), 0) == 0 || errno == ENOENT) {
        (void)delete_pending_row(connection, stored.document.id);
      }
    }
    return fail(std::move(loss->failure));
  }
  auto held = identity_of(stored.copy.descriptor.get());
  if (!held) {
    return fail(lost_copy(kFolderUnavailable, held.error(),
                          "look at " + private_name(stored.document.file_path), false)
                    .failure);
  }
  if (std::optional<Failure> loss = name_loss(stored, *held)) {
    take_back_held_files(stored, *held);
    // The row goes whatever became of the files: kept for the next start, its name would lead
    // that start to the file that stands there now, which is not the import's to remove.
    (void)delete_pending_row(connection, stored.document.id);
    return fail(std::move(*loss));
  }
  return {};
}

Result<void> update_document_ocr(Connection& connection, std::string_view document_id,
                                 std::string_view status, std::string_view text) {
  auto stmt =
      connection.prepare("UPDATE documents SET ocr_status = ?1, ocr_text = ?2 WHERE id = ?3");
  if (!stmt) return fail(stmt.error());
  for (auto ok :
       {stmt->bind_text(1, status), stmt->bind_text(2, text), stmt->bind_text(3, document_id)}) {
    if (!ok) return fail(ok.error());
  }
  return stmt->run();
}

Result<Document> select_document(Connection& connection, std::string_view document_id) {
  auto stmt = connection.prepare(std::string(kDocumentColumns) + "FROM documents WHERE id = ?1");
  if (!stmt) return fail(stmt.error());
  if (auto ok = stmt->bind_text(1, document_id); !ok) return fail(ok.error());
  if (auto row = stmt->step_to_row(); !row) return fail(row.error());
  return read_document_row(*stmt);
}

Result<std::vector<Document>> select_documents(Connection& connection, std::string_view client_id) {
  auto stmt = connection.prepare(std::string(kDocumentColumns) +
                                 "FROM documents WHERE client_id = ?1 ORDER BY id");
  if (!stmt) return fail(stmt.error());
  if (auto ok = stmt->bind_text(1, client_id); !ok) return fail(ok.error());
  return stmt->collect(read_document_row);
}

Result<std::string> unique_document_id(Connection& connection, std::string_view base) {
  return first_free_id(connection, "SELECT 1 FROM documents WHERE id = ?1", base);
}

}  // namespace vellumark
