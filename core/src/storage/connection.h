#pragma once
// RAII owners of a SQLite connection and of its prepared statements, with every result code
// turned into a Result: the broker reads what happened by the code's class (sqlite_failure), the
// trail keeps the step and SQLite's own message.
//
// THREAD SAFETY: a connection is opened without SQLite's per-connection mutex; it and its
// statements belong to the one thread that opened it.

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vellumark {

// The trail of a statement that must find a row and finds none, in the words the logs know.
inline constexpr std::string_view kNoRowsMessage = "Query returned no rows";

// The failure of a statement that must find a row and finds none.
Failure no_rows_failure();

// What the broker reads when SQLite fails with the (extended) result code `rc`: what happened and
// what to do, by the code's class; `system_error` is the operating system's error number behind
// an I/O or opening failure (0 when none), which names the cause better when there is one.
std::string sqlite_cause_text(int rc, int system_error = 0);

// The failure of the step `step` on the connection `db` (nullptr when none could be made) with
// the result code `rc`: sqlite_cause_text() for the broker, the step and SQLite's message (with
// the code and any system error) for the trail.
Failure sqlite_failure(sqlite3* db, int rc, std::string_view step);

// How long every connection of the program waits for another connection's lock before a
// statement fails as busy.
inline constexpr int kBusyTimeoutMs = 5000;

class Statement;

class Connection {
 public:
  // Opens `path` for reading and writing, creating it when missing, URI names accepted, no
  // per-connection mutex, triggers and views switched off. Failure: sqlite_failure().
  static Result<Connection> open(const std::filesystem::path& path);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Sets how long a statement waits for another connection's lock before it fails as busy.
  void set_busy_timeout_ms(int milliseconds);
  // Leaves the write-ahead log as it is when the connection closes (`keep`), instead of folding it
  // into the main file and removing it, as SQLite does by default (`keep` false): each fold
  // flushes both files, and a file found damaged must stay as it was. Failure: sqlite_failure().
  Result<void> keep_log_on_close(bool keep = true);
  // Folds the write-ahead log into the main file, emptying it, after every commit that leaves it
  // holding at least `frames` pages, in place of SQLite's own folding (which, on a log that
  // outlives its connection, copies the whole log again at every later commit). A fold that
  // fails, or finds the log busy, leaves it for a later commit; the commit stands either way.
  void fold_log_from(int frames);
  // Caps every text or blob the connection makes or reads, a row and a statement's text at
  // `bytes` each: SQLite then refuses a longer one with SQLITE_TOOBIG instead of allocating it.
  void limit_lengths(int bytes);
  // Interrupts every statement still running `limit` after this call (SQLITE_INTERRUPT), as far
  // as SQLite runs its own instructions.
  void stop_statements_after(std::chrono::milliseconds limit);
  // The `limit` of the last stop_statements_after(), none when statements run to their end.
  std::optional<std::chrono::milliseconds> statement_time_limit() const;
  // Folds the write-ahead log into the main file and empties it through SQLite's own call, which
  // reads nothing of the schema (the statement "PRAGMA wal_checkpoint" parses the whole schema
  // first). The log is opened by a first read of the file header. Gives false when another
  // connection keeps part of the log in use. Failure: sqlite_failure().
  Result<bool> fold_log_without_schema();
  // Runs one or more statements that return no rows of interest. Failure: sqlite_failure().
  Result<void> exec(std::string_view sql);
  // Prepares one statement. Failure: sqlite_failure().
  Result<Statement> prepare(std::string_view sql);
  // Runs a statement that yields one row and gives its first column as an integer.
  Result<std::int64_t> query_int(std::string_view sql);
  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t changes() const;
  // The last failure on this connection in the step `step`, as sqlite_failure() gives it.
  Failure last_failure(std::string_view step) const;

  sqlite3* handle() const { return db_; }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
  // What stop_statements_after() named: the moment, where SQLite's progress handler finds it
  // whatever becomes of this object, and the time it was given.
  struct Deadline {
    std::chrono::steady_clock::time_point at;
    std::chrono::milliseconds length;
  };
  std::unique_ptr<Deadline> deadline_;
};

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) = delete;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Binds parameter ?index (from 1) to an integer.
  Result<void> bind_int(int index, std::int64_t value);
  // Binds parameter ?index (from 1) to a copy of `text`.
  Result<void> bind_text(int index, std::string_view text);
  // Steps once: true when a row is available, false when the statement is done.
  Result<bool> step();
  // Steps once to a row that must be there: SQLite's failure, or no_rows_failure() when the
  // statement is done.
  Result<void> step_to_row();
  // Makes the statement ready to run again; bindings stay.
  void reset();
  // Steps to the end of a statement that returns no rows.
  Result<void> run();
  // The column as text; a NULL or another storage type fails with the column-type message.
  Result<std::string> column_text(int index) const;
  // The same text where SQLite keeps it, without a copy: valid until the statement steps again,
  // is reset or goes.
  Result<std::string_view> column_text_view(int index) const;
  // The column as text, or nullopt for NULL; another storage type fails.
  Result<std::optional<std::string>> column_optional_text(int index) const;
  // The column as a 64-bit integer (SQLite's conversion rules).
  std::int64_t column_int(int index) const;
  // Steps through every row, turning each into a record with `read(const Statement&)`, which
  // returns a Result; the first failure ends the list.
  template <class Read>
  auto collect(Read read) -> Result<std::vector<typename decltype(read(*this))::value_type>> {
    std::vector<typename decltype(read(*this))::value_type> records;
    for (;;) {
      auto row = step();
      if (!row) return fail(row.error());
      if (!*row) return records;
      auto record = read(*this);
      if (!record) return fail(record.error());
      records.push_back(std::move(*record));
    }
  }

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  std::string column_type_error(int index, int type) const;
  // The failure `rc` of a step of this statement, named by its SQL.
  Failure failure(int rc, std::string_view step) const;
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

// `base` when `exists_sql` (a query with the one parameter ?1 that yields a row for a taken id)
// finds nothing for it, otherwise the first free "{base}-2", "{base}-3", ...
Result<std::string> first_free_id(Connection& connection, std::string_view exists_sql,
                                  std::string_view base);

// Owns one transaction: begun by the constructor's caller through begin(), rolled back by the
// destructor unless committed.
class Transaction {
 public:
  // Runs `begin_sql` ("BEGIN", "BEGIN IMMEDIATE") on `connection`.
  static Result<Transaction> begin(Connection& connection, std::string_view begin_sql);
  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  // Commits; after a failure the destructor rolls back.
  Result<void> commit();

 private:
  explicit Transaction(Connection* connection) : connection_(connection) {}
  Connection* connection_;
};

}  // namespace vellumark
