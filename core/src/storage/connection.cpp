/*
 * Wraps an SQLite connection, its prepared statements and its transactions as move-only owners
 * whose calls return Result, and turns SQLite result codes into Failures that pair a Russian text
 * for the user with a trail holding SQLite's message, its code and any OS errno. Connection owns
 * the sqlite3 handle; each Statement owns its sqlite3_stmt and keeps the connection's raw handle
 * for messages; a Transaction keeps a raw pointer to its Connection and rolls back in its
 * destructor unless commit() succeeded. Statements and transactions therefore must not outlive the
 * Connection they came from.
 */
#include "storage/connection.h"

#include <fmt/format.h>

#include <cerrno>

#include "base/log_names.h"
#include "base/os_error.h"
#include "base/text.h"

namespace vellumark {

namespace {

// The most of a statement's text the trail names it by.
constexpr std::size_t kShownStatementChars = 80;

std::string message_of(sqlite3* db, int rc) {
  // sqlite3_errmsg describes the last failure on the connection; when there is no connection
  // (a failed allocation) the result code's own text is all there is.
  return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

// A statement as the trail names it: its first characters, white space folded.
std::string statement_step(std::string_view action, std::string_view sql) {
  // Leading white space is dropped and each run becomes one space: "SELECT id\n  FROM t" becomes
  // "SELECT id FROM t".
  std::string shown;
  for (char c : sql) {
    const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (space && (shown.empty() || shown.back() == ' ')) continue;
    shown.push_back(space ? ' ' : c);
  }
  std::string cut = truncate_chars(shown, kShownStatementChars);
  // Comparing byte sizes is enough to tell that something was cut, and the ellipsis marks it.
  if (cut.size() < shown.size()) cut += "…";
  return fmt::format("{} «{}»", action, cut);
}

}  // namespace

std::string sqlite_cause_text(int rc, int system_error) {
  // The low byte is the primary code: the extended SQLITE_BUSY_SNAPSHOT (517) masks to SQLITE_BUSY
  // (5).
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
      return "база данных занята другой операцией — подождите несколько секунд и повторите";
    case SQLITE_CORRUPT:
      return "файл базы данных повреждён — восстановите базу из резервной копии в Настройках";
    case SQLITE_NOTADB:
      return "файл не является базой данных или повреждён";
    case SQLITE_FULL:
      return os_cause_text(ENOSPC);
    case SQLITE_NOMEM:
      return os_cause_text(ENOMEM);
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
      // The OS errno, when SQLite kept one, says more than the SQLite code does.
      if (system_error != 0) return os_cause_text(system_error);
      if ((rc & 0xFF) == SQLITE_IOERR) {
        return "диск не смог прочитать или записать базу данных — проверьте диск и повторите";
      }
      return "файл базы данных не открывается для записи — проверьте, что папка данных "
             "программы на месте и доступна";
    case SQLITE_CONSTRAINT:
      // These are extended codes, which reach this point only because Connection::open turns
      // extended codes on; without them every constraint would get the generic text below.
      if (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE) {
        return "запись с таким идентификатором уже есть в базе данных";
      }
      if (rc == SQLITE_CONSTRAINT_FOREIGNKEY) {
        return "клиента, к которому относится запись, нет в базе данных — обновите страницу и "
               "повторите";
      }
      return "запись не прошла проверку базы данных";
    case SQLITE_TOOBIG:
      return "запись слишком велика для базы данных";
    case SQLITE_INTERRUPT:
    case SQLITE_ABORT:
      return "работа с базой данных прервана — повторите";
    default:
      return "база данных не выполнила запрос — повторите; если не пройдёт, напишите в "
             "«Поддержку»";
  }
}

Failure sqlite_failure(sqlite3* db, int rc, std::string_view step) {
  // Zero when no OS call failed, and the trail then gets no errno part.
  const int system_error = db != nullptr ? sqlite3_system_errno(db) : 0;
  std::string trail = fmt::format("{} (sqlite code {})", message_of(db, rc), rc);
  if (system_error != 0) trail += fmt::format(": {}", os_error_text(system_error));
  return Failure(sqlite_cause_text(rc, system_error), std::move(trail)).within(step);
}

Failure no_rows_failure() {
  return Failure("такой записи нет в базе данных — обновите страницу и повторите",
                 std::string(kNoRowsMessage));
}

Result<Connection> Connection::open(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(
      path.c_str(), &db,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  // sqlite3_open_v2 may hand back a handle even on failure, so its message is read before the
  // handle is closed.
  if (rc != SQLITE_OK) {
    Failure failure = sqlite_failure(db, rc, "open database " + private_name(path));
    sqlite3_close_v2(db);
    return fail(std::move(failure));
  }
  // Required for the extended constraint codes that sqlite_cause_text tells apart.
  sqlite3_extended_result_codes(db, 1);
  // Wrapped before configuring, so a failed configuration closes the handle through the destructor
  // on return.
  Connection connection(db);
  // The program uses neither triggers nor views. Off, a trigger or view that a file brings along
  // can never run on the program's writes or stand in for a table on its reads.
  for (int option : {SQLITE_DBCONFIG_ENABLE_TRIGGER, SQLITE_DBCONFIG_ENABLE_VIEW}) {
    rc = sqlite3_db_config(db, option, 0, nullptr);
    if (rc != SQLITE_OK) return fail(sqlite_failure(db, rc, "configure " + private_name(path)));
  }
  return connection;
}

Connection::Connection(Connection&& other) noexcept
    : db_(other.db_), deadline_(std::move(other.deadline_)) {
  other.db_ = nullptr;
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = other.db_;
    deadline_ = std::move(other.deadline_);
    other.db_ = nullptr;
  }
  return *this;
}

Connection::~Connection() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

void Connection::set_busy_timeout_ms(int milliseconds) { sqlite3_busy_timeout(db_, milliseconds); }

// SQLite calls the hook after each commit in WAL mode with the log's frame count; with frames
// 1000, a commit leaving 1000 or more frames truncates the log. The limit travels in the void
// pointer as an integer, so nothing is allocated.
void Connection::fold_log_from(int frames) {
  sqlite3_wal_hook(
      db_,
      [](void* limit, sqlite3* db, const char* schema, int logged) {
        if (logged >= static_cast<int>(reinterpret_cast<std::intptr_t>(limit))) {
          sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        }
        // The checkpoint's own result is ignored; returning SQLITE_OK keeps the commit from being
        // reported as failed.
        return SQLITE_OK;
      },
      reinterpret_cast<void*>(static_cast<std::intptr_t>(frames)));
}

void Connection::limit_lengths(int bytes) {
  for (int limit : {SQLITE_LIMIT_LENGTH, SQLITE_LIMIT_SQL_LENGTH}) sqlite3_limit(db_, limit, bytes);
}

// The deadline is counted from this call, not from each statement's start; once it passes, a
// running statement is interrupted and reports SQLITE_INTERRUPT. It lives on the heap so the
// pointer handed to SQLite stays valid when the Connection is moved.
void Connection::stop_statements_after(std::chrono::milliseconds limit) {
  deadline_ = std::make_unique<Deadline>(Deadline{std::chrono::steady_clock::now() + limit, limit});
  // Asked every thousand instructions: a clock reading costs nothing beside them.
  sqlite3_progress_handler(
      db_, 1000,
      [](void* deadline) {
        return std::chrono::steady_clock::now() >= static_cast<Deadline*>(deadline)->at ? 1 : 0;
      },
      deadline_.get());
}

std::optional<std::chrono::milliseconds> Connection::statement_time_limit() const {
  if (!deadline_) return std::nullopt;
  return deadline_->length;
}

// The user_version read makes the connection read the database before the checkpoint, and any
// failure to read stops there.
Result<bool> Connection::fold_log_without_schema() {
  if (auto opened = query_int("PRAGMA user_version"); !opened) return fail(opened.error());
  int logged = 0;
  int folded = 0;
  int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logged, &folded);
  // Another connection holding the log is an answer, false, not a failure.
  if ((rc & 0xFF) == SQLITE_BUSY) return false;
  if (rc != SQLITE_OK) return fail(sqlite_failure(db_, rc, "fold the log"));
  // True only when every logged frame was folded; outside WAL mode SQLite reports -1 for both
  // counts, which also compares equal.
  return logged == folded;
}

Result<void> Connection::keep_log_on_close(bool keep) {
  int rc = sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, keep ? 1 : 0, nullptr);
  if (rc != SQLITE_OK) return fail(sqlite_failure(db_, rc, "keep the log on close"));
  return {};
}

Result<void> Connection::exec(std::string_view sql) {
  // sqlite3_exec needs a NUL-terminated string, which a string_view does not guarantee.
  std::string text(sql);
  // SQLite keeps the failure's message on the connection too, where sqlite_failure reads it.
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(sqlite_failure(db_, rc, statement_step("run", sql)));
  return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // The length is passed, so no copy is needed; only the first statement in the text is compiled,
  // since the tail is not asked for.
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return fail(sqlite_failure(db_, rc, statement_step("prepare", sql)));
  }
  return Statement(db_, stmt);
}

// The first column of the first row; no row at all gives no_rows_failure.
Result<std::int64_t> Connection::query_int(std::string_view sql) {
  auto stmt = prepare(sql);
  if (!stmt) return fail(stmt.error());
  if (auto row = stmt->step_to_row(); !row) return fail(row.error());
  return stmt->column_int(0);
}

// Rows changed by the most recent INSERT, UPDATE or DELETE on this connection.
std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

Failure Connection::last_failure(std::string_view step) const {
  // Uses the code of the connection's last failed call, so it must be called before another call
  // replaces it.
  return sqlite_failure(db_, sqlite3_errcode(db_), step);
}

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
  other.stmt_ = nullptr;
}

// Finalizing a null handle, as a moved-from Statement holds, does nothing.
Statement::~Statement() { sqlite3_finalize(stmt_); }

Result<void> Statement::bind_int(int index, std::int64_t value) {
  int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) return fail(failure(rc, "bind a value of"));
  return {};
}

Result<void> Statement::bind_text(int index, std::string_view text) {
  int rc =
      sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) return fail(failure(rc, "bind a value of"));
  return {};
}

Failure Statement::failure(int rc, std::string_view step) const {
  const char* sql = sqlite3_sql(stmt_);
  return sqlite_failure(db_, rc, statement_step(step, sql != nullptr ? sql : ""));
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(failure(rc, "run"));
}

Result<void> Statement::step_to_row() {
  auto row = step();
  if (!row) return fail(row.error());
  if (!*row) return fail(no_rows_failure());
  return {};
}

// Bindings survive a reset, so a loop only needs to rebind what changes.
void Statement::reset() { sqlite3_reset(stmt_); }

Result<void> Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return fail(row.error());
    if (!*row) return {};
  }
}

std::string Statement::column_type_error(int index, int type) const {
  // TEXT never reaches here, so every type not named here is a BLOB.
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
  // The type is checked first because sqlite3_column_text would turn a number into text and let it
  // pass.
  int type = sqlite3_column_type(stmt_, index);
  if (type != SQLITE_TEXT) return fail(column_type_error(index, type));
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  // The view points into SQLite's memory and lasts only until the statement steps, resets or is
  // finalized.
  return std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
}

Result<std::optional<std::string>> Statement::column_optional_text(int index) const {
  // Only NULL counts as absent; an integer or blob still fails as not text.
  if (sqlite3_column_type(stmt_, index) == SQLITE_NULL) return std::optional<std::string>();
  auto text = column_text(index);
  if (!text) return fail(text.error());
  return std::optional<std::string>(std::move(*text));
}

std::int64_t Statement::column_int(int index) const { return sqlite3_column_int64(stmt_, index); }

// `exists_sql` must take the candidate as ?1 and return a row when it is taken; with base
// "audit-T-c" taken, "audit-T-c-2" is tried, then "-3", until one gives no row.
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
  // The Transaction object exists only once BEGIN succeeded, so its destructor's ROLLBACK always
  // has an open transaction to end.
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
  // A failed COMMIT keeps connection_, so the destructor still rolls the transaction back.
  if (auto ok = connection_->exec("COMMIT"); !ok) return ok;
  connection_ = nullptr;
  return {};
}

}  // namespace vellumark
