#include "documents/document_store.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "base/hex.h"
#include "base/os_error.h"
#include "storage/file_ops.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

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

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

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

Result<Document> store_document(Connection& connection, const fs::path& root,
                                std::string_view client_id, std::string_view document_id,
                                const fs::path& source) {
  std::string file_name = source.filename().string();
  auto type = document_type_of(file_name);
  if (!type) return fail(type.error());
  std::string extension(*file_extension(file_name));

  struct stat info {};
  if (::stat(source.c_str(), &info) != 0) return fail(os_error_text(errno));
  if (info.st_size == 0) return fail("пустой файл нельзя импортировать");

  fs::path folder = root / std::string(client_id);
  if (auto made = create_private_folders(folder); !made) return fail(made.error());
  fs::path copy = folder / fmt::format("{}.{}", document_id, extension);
  fs::path temporary = folder / fmt::format("{}.{}.part", document_id, extension);

  DigestContext digest(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) {
    return fail("SHA-256 недоступен");
  }
  std::uint64_t copied = 0;
  auto observe = [&](std::span<const unsigned char> chunk) {
    EVP_DigestUpdate(digest.get(), chunk.data(), chunk.size());
    copied += chunk.size();
  };
  if (auto ok = copy_file_atomically(source, temporary, copy, observe); !ok) {
    return fail(ok.error());
  }
  if (copied == 0) {
    // The file was emptied after it was looked at; an empty copy is of no use.
    ::unlink(copy.c_str());
    return fail("пустой файл нельзя импортировать");
  }
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned hash_size = 0;
  EVP_DigestFinal_ex(digest.get(), hash, &hash_size);

  Document document;
  document.id = std::string(document_id);
  document.client_id = std::string(client_id);
  document.document_type = *type;
  document.file_path = copy.string();
  document.file_hash = to_hex(std::span<const std::uint8_t>(hash, hash_size));
  document.ocr_status = "pending";

  auto stmt = connection.prepare(kUpsertDocument);
  if (!stmt) return fail(stmt.error());
  for (auto ok : {stmt->bind_text(1, document.id), stmt->bind_text(2, document.client_id),
                  stmt->bind_text(3, document.document_type),
                  stmt->bind_text(4, document.file_path), stmt->bind_text(5, document.file_hash)}) {
    if (!ok) return fail(ok.error());
  }
  if (auto ok = stmt->run(); !ok) return fail(ok.error());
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
