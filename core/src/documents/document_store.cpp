#include "documents/document_store.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <span>

#include "base/sha256.h"
#include "files/file_ops.h"
#include "files/file_rename.h"
#include "paths/identifier.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// Appended to a copy's name while it is written; the copy gets its own name once it is checked.
constexpr std::string_view kCopySuffix = ".part";

constexpr std::string_view kUpsertDocument =
    "INSERT INTO documents (id, client_id, document_type, file_path, file_hash, ocr_status, "
    "ocr_text)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, 'pending', '')\n"
    "ON CONFLICT(id) DO UPDATE SET\n"
    "client_id = excluded.client_id,\n"
    "document_type = excluded.document_type,\n"
    "file_path = excluded.file_path,\n"
    "file_hash = excluded.file_hash,\n"
    "ocr_status = 'pending',\n"
    "ocr_text = ''";

constexpr std::string_view kDocumentColumns =
    "SELECT id, client_id, document_type, file_path, file_hash, ocr_status, expires_at, "
    "ocr_text\n";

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

// Copies the rest of `source` into a fresh `temporary` file and gives the digest of what it read.
Result<Digest> copy_and_digest(OpenedFile& source, const fs::path& temporary) {
  DigestBuilder digest;
  if (!digest.ready()) return fail(std::string(kNoDigest));
  auto copied = copy_into_private_file(
      source, temporary, [&](std::span<const unsigned char> chunk) { digest.add(chunk); });
  if (!copied) return fail(copied.error());
  return digest.finish();
}

// The digest of the file at `path` as it now reads back.
Result<Digest> digest_file(const fs::path& path) {
  DigestBuilder digest;
  if (!digest.ready()) return fail(std::string(kNoDigest));
  auto read =
      read_file_chunks(path, [&](std::span<const unsigned char> chunk) { digest.add(chunk); });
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
  return document;
}

}  // namespace

bool is_document_copy_temporary(std::string_view name) {
  if (!name.ends_with(kCopySuffix)) return false;
  std::string_view copy = name.substr(0, name.size() - kCopySuffix.size());
  const std::size_t stop = copy.rfind('.');
  if (stop == std::string_view::npos || !is_importable_file_name(copy)) return false;
  return check_identifier(copy.substr(0, stop)).has_value();
}

Result<Document> store_document(Connection& connection, const fs::path& root,
                                std::string_view client_id, std::string_view document_id,
                                const fs::path& source) {
  std::string file_name = source.filename().string();
  if (auto type = document_type_of(file_name); !type) return fail(type.error());
  // Opened before anything is made for the client, so a file that cannot be read leaves nothing.
  auto opened = open_for_reading(source);
  if (!opened) return fail(opened.error());
  return store_document(connection, root, client_id, document_id, file_name, *opened);
}

Result<Document> store_document(Connection& connection, const fs::path& root,
                                std::string_view client_id, std::string_view document_id,
                                std::string_view file_name, OpenedFile& source) {
  auto type = document_type_of(file_name);
  if (!type) return fail(type.error());
  std::string extension(*file_extension(file_name));
  if (source.size == 0) return fail("пустой файл нельзя импортировать");

  fs::path folder = root / std::string(client_id);
  if (auto made = create_private_folders(folder); !made) return fail(made.error());
  fs::path copy = folder / fmt::format("{}.{}", document_id, extension);
  fs::path temporary = folder / fmt::format("{}.{}{}", document_id, extension, kCopySuffix);

  auto copied = copy_and_digest(source, temporary);
  if (!copied) return fail(copied.error());
  // The temporary copy must hold exactly the file as it was when opened: a file emptied or
  // rewritten meanwhile, or a copy that reads back otherwise, never takes the place of a copy
  // stored before.
  std::optional<Failure> refusal;
  if (copied->size != source.size) {
    refusal = "файл изменился во время копирования — повторите импорт";
  } else if (auto written = digest_file(temporary); !written) {
    refusal = written.error();
  } else if (written->size != copied->size || written->sha256 != copied->sha256) {
    refusal = "копия не совпала с исходным файлом — повторите импорт";
  }
  if (refusal) {
    ::unlink(temporary.c_str());
    return fail(*refusal);
  }
  // A copy made for a row that cannot be written is taken back; one that replaced an earlier
  // file of the same name cannot be, and stays.
  const bool replaces_a_file = ::access(copy.c_str(), F_OK) == 0;
  auto take_back_copy = [&] {
    if (replaces_a_file) return;
    ::unlink(copy.c_str());
    ::rmdir(folder.c_str());  // only when the copy was all it held
  };
  if (auto moved = rename_file(temporary, copy); !moved) {
    ::unlink(temporary.c_str());
    return fail(moved.error());
  }

  Document document;
  document.id = std::string(document_id);
  document.client_id = std::string(client_id);
  document.document_type = *type;
  document.file_path = copy.string();
  document.file_hash = copied->sha256;
  document.ocr_status = "pending";

  auto stmt = connection.prepare(kUpsertDocument);
  if (!stmt) {
    take_back_copy();
    return fail(stmt.error());
  }
  for (auto ok : {stmt->bind_text(1, document.id), stmt->bind_text(2, document.client_id),
                  stmt->bind_text(3, document.document_type),
                  stmt->bind_text(4, document.file_path), stmt->bind_text(5, document.file_hash)}) {
    if (!ok) {
      take_back_copy();
      return fail(ok.error());
    }
  }
  if (auto ok = stmt->run(); !ok) {
    // An unknown client (or one whose card was never saved) violates the foreign key: no copy
    // may stay behind without a row that names it.
    take_back_copy();
    return fail(ok.error());
  }
  return document;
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
