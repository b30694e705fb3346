#include "storage/connection.h"

#include <fmt/format.h>

namespace vellumark {

namespace {

std::string message_of(sqlite3* db, int rc) {
  // sqlite3_errmsg describes the last failure on the connection; when there is no connection
  // (a failed allocation) the result code's own text is all there is.
  return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

}  // namespace

Result<Connection> Connection::open(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(
      path.c_str(), &db,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = message_of(db, rc);
    sqlite3_close_v2(db);
    return fail(message);
  }
  sqlite3_extended_result_codes(db, 1);
  Connection connection(db);
  // The program uses neither triggers nor views. Off, a trigger or view that a file brings along
  // can never run on the program's writes or stand in for a table on its reads.
  for (int option : {SQLITE_DBCONFIG_ENABLE_TRIGGER, SQLITE_DBCONFIG_ENABLE_VIEW}) {
    rc = sqlite3_db_config(db, option, 0, nullptr);
    if (rc != SQLITE_OK) return fail(message_of(db, rc));
  }
  return connection;
}

Connection::Connection(Connection&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = other.db_;
    other.db_ = nullptr;
  }
  return *this;
}

Connection::~Connection() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

void Connection::set_busy_timeout_ms(int milliseconds) { sqlite3_busy_timeout(db_, milliseconds); }

void Connection::fold_log_from(int frames) {
  sqlite3_wal_hook(
      db_,
      [](void* limit, sqlite3* db, const char* schema, int logged) {
        if (logged >= static_cast<int>(reinterpret_cast<std::intptr_t>(limit))) {
          sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        }
        return SQLITE_OK;
      },
      reinterpret_cast<void*>(static_cast<std::intptr_t>(frames)));
}

Result<void> Connection::keep_log_on_close(bool keep) {
  int rc = sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, keep ? 1 : 0, nullptr);
  if (rc != SQLITE_OK) return fail(message_of(db_, rc));
  return {};
}

Result<void> Connection::exec(std::string_view sql) {
  std::string text(sql);
  char* error = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::string message = error != nullptr ? error : message_of(db_, rc);
    sqlite3_free(error);
    return fail(message);
  }
  return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return fail(message_of(db_, rc));
  }
  return Statement(db_, stmt);
}

Result<std::int64_t> Connection::query_int(std::string_view sql) {
  auto stmt = prepare(sql);
  if (!stmt) return fail(stmt.error());
  if (auto row = stmt->step_to_row(); !row) return fail(row.error());
  return stmt->column_int(0);
}

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

std::string Connection::error_message() const { return sqlite3_errmsg(db_); }

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
  other.stmt_ = nullptr;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Result<void> Statement::bind_int(int index, std::int64_t value) {
  int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) return fail(message_of(db_, rc));
  return {};
}

Result<void> Statement::bind_text(int index, std::string_view text) {
  int rc =
      sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) return fail(message_of(db_, rc));
  return {};
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(message_of(db_, rc));
}

Result<void> Statement::step_to_row() {
  auto row = step();
  if (!row) return fail(row.error());
  if (!*row) return fail(std::string(kNoRowsMessage));
  return {};
}

void Statement::reset() { sqlite3_reset(stmt_); }

Result<void> Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return fail(row.error());
    if (!*row) return {};
  }
}

std::string Statement::column_type_error(int index, int type) const {
  const char* kind = type == SQLITE_NULL      ? "NULL"
                     : type == SQLITE_INTEGER ? "INTEGER"
                     : type == SQLITE_FLOAT   ? "REAL"
                                              : "BLOB";
  const char* name = sqlite3_column_name(stmt_, index);
  return fmt::format("столбец {} (№ {}): ожидался текст, в базе {}", name ? name : "?", index,
                     kind);
}

Result<std::string> Statement::column_text(int index) const {
  auto text = column_text_view(index);
  if (!text) return fail(text.error());
  return std::string(*text);
}

Result<std::string_view> Statement::column_text_view(int index) const {
  int type = sqlite3_column_type(stmt_, index);
  if (type != SQLITE_TEXT) return fail(column_type_error(index, type));
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  return std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
}

Result<std::optional<std::string>> Statement::column_optional_text(int index) const {
  if (sqlite3_column_type(stmt_, index) == SQLITE_NULL) return std::optional<std::string>();
  auto text = column_text(index);
  if (!text) return fail(text.error());
  return std::optional<std::string>(std::move(*text));
}

std::int64_t Statement::column_int(int index) const { return sqlite3_column_int64(stmt_, index); }

Result<std::string> first_free_id(Connection& connection, std::string_view exists_sql,
                                  std::string_view base) {
  auto stmt = connection.prepare(exists_sql);
  if (!stmt) return fail(stmt.error());
  std::string candidate(base);
  for (int suffix = 2;; ++suffix) {
    if (auto ok = stmt->bind_text(1, candidate); !ok) return fail(ok.error());
    auto taken = stmt->step();
    if (!taken) return fail(taken.error());
    if (!*taken) return candidate;
    stmt->reset();
    candidate = fmt::format("{}-{}", base, suffix);
  }
}

Result<Transaction> Transaction::begin(Connection& connection, std::string_view begin_sql) {
  if (auto ok = connection.exec(begin_sql); !ok) return fail(ok.error());
  return Transaction(&connection);
}

Transaction::Transaction(Transaction&& other) noexcept : connection_(other.connection_) {
  other.connection_ = nullptr;
}

Transaction::~Transaction() {
  // Rolling back after a failed statement may itself fail when SQLite already rolled back;
  // there is nothing left to undo then.
  if (connection_ != nullptr) (void)connection_->exec("ROLLBACK");
}

Result<void> Transaction::commit() {
  if (auto ok = connection_->exec("COMMIT"); !ok) return ok;
  connection_ = nullptr;
  return {};
}

}  // namespace vellumark
