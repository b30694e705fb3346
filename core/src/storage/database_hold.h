#pragma once
// A database file held against every other connection, in this process or another, for as long
// as the hold lasts. A restore needs that much: a connection that has the live database open
// while a copy takes its name goes on reading and writing the file that was replaced, and what it
// writes afterwards is lost. In write-ahead-log form every connection that has read the file keeps
// a shared lock on it until it closes, so the hold's one connection takes SQLite's own exclusive
// lock, which no shared lock may stand beside, and keeps it (the exclusive locking mode): no other
// connection then reads or writes the file until the hold ends.
//
// SQLite's locks are the operating system's record locks, which end for the whole process when
// any descriptor of the file is closed. While the hold lasts, the file is read only through the
// hold: its connection, or the descriptor it opened first (file()), which it closes last.
//
// THREAD SAFETY: a hold belongs to the thread that took it.

#include <filesystem>
#include <optional>
#include <utility>

#include "base/result.h"
#include "files/regular_file.h"
#include "storage/connection.h"

namespace vellumark {

class DatabaseHold {
 public:
  // Holds the database file `database`: opens it for reading, then a connection for the checks
  // (open_for_check()) in the exclusive locking mode, leaving the log as it is when it closes,
  // and takes the exclusive lock with an exclusive transaction that it ends at once (the lock
  // stays). Fails with kDatabaseBusyMessage while another connection has the file open (after
  // waiting kBusyTimeoutMs for it), with the operating system's text when the file cannot be
  // opened. A file SQLite cannot read as a database (none at all, a first page that breaks the
  // format, a log beside it that it cannot open) is held without a connection: no other
  // connection can have it open either.
  static Result<DatabaseHold> take(const std::filesystem::path& database);

  // The connection that holds the file, for reading, checking and folding it meanwhile; nullptr
  // when SQLite cannot read the file.
  Connection* connection() { return connection_ ? &*connection_ : nullptr; }
  // The file, opened for reading before the lock was taken: copies of it are read from here.
  const OpenedFile& file() const { return file_; }

 private:
  explicit DatabaseHold(OpenedFile file) : file_(std::move(file)) {}
  // Declared first, destroyed last: closing it before the connection would end the lock.
  OpenedFile file_;
  std::optional<Connection> connection_;
};

}  // namespace vellumark
