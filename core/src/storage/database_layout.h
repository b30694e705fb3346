#pragma once
// A database file, its write-ahead log and its rollback journal read as SQLite lays them out on
// disk, without SQLite: how much of each SQLite would ever read, whether it rolls a journal back,
// and how large the schema table is. A file the broker
// picks may come from anywhere, and SQLite trusts what it finds: it reads only the pages its
// header (or the log's last transaction) counts, whatever follows them, stops reading a log at its
// first frame that does not check out, and parses every statement of the schema table before it
// runs anything. Measured here first, a file padded with gigabytes is copied only as far as it is
// a database, and a schema of a million tables is refused before SQLite parses any of it.

#include <cstdint>
#include <filesystem>

#include "base/result.h"
#include "files/regular_file.h"

namespace vellumark {

// What the first page of a database file says of it.
struct DatabaseHeader {
  std::uint64_t file_bytes = 0;    // the file's size; 0 for an empty file, which has no header
  std::uint32_t page_bytes = 0;    // the size of a page (0 for an empty file)
  std::uint32_t usable_bytes = 0;  // the bytes of a page that SQLite uses (the rest is reserved)
  std::uint32_t header_pages = 0;  // the pages the header counts, 0 when that count is not valid
  bool log_form =
      false;  // kept in write-ahead-log form: SQLite opens its log, or makes one, at once
};

// The part of a write-ahead log that SQLite reads: its header and its frames up to the last one
// that ends a transaction, each checked by its salts and its running checksum.
struct LogExtent {
  std::uint64_t bytes = 0;           // 0 when no transaction of the log checks out
  std::uint32_t database_pages = 0;  // the database's size after the last one; 0 when none
  std::uint64_t frames = 0;          // the frames up to the last one (each one page)
  // What folding the log into the database writes there at most: its frames' pages, but never
  // more than the database holds after its last transaction.
  std::uint64_t fold_bytes = 0;
};

// Reads the header of the database file `path`. An empty file gives an empty header. Failure:
// "файл не является базой данных или повреждён" for a file that does not begin as an SQLite
// database (its trail says why), or the operating system's text when it cannot be read.
Result<DatabaseHeader> read_database_header(const std::filesystem::path& path);

// The same from the open database file `file` (named `path` in a failure), read at its offsets,
// as large as it is now, and left open.
Result<DatabaseHeader> read_database_header(const OpenedFile& file,
                                            const std::filesystem::path& path);

// Reads the write-ahead log `path` frame by frame (one frame in memory at a time) up to its first
// frame that does not check out. `page_bytes` is the database's page size (0 when the database
// file is empty); a log of another page size fails with "журнал записан не для этого файла
// базы". A log whose header does not check out, like one of no whole transaction, is empty to
// SQLite: its extent is 0 bytes. Failure: otherwise the operating system's text.
Result<LogExtent> measure_log(const std::filesystem::path& path, std::uint32_t page_bytes);

// What the index SQLite keeps beside a database in log form (its "-shm" file) takes on disk while
// a connection reads a log of `frames` frames: a block of 32 KB for every 4,096 frames or part,
// the first one holding the index's own header, and always at least one.
std::uint64_t log_index_bytes(std::uint64_t frames);

// What SQLite does with the rollback journal beside a database file when it opens the file: the
// transaction of a hot journal was never committed, and is rolled back on the file (the file cut
// to its size before the transaction, the pages the journal keeps written back) before anything
// of the file is read. SQLite plays the journal from its first header on, and stops at the first
// header or page record that does not check out: what follows is never read.
struct JournalExtent {
  bool hot = false;  // SQLite rolls it back
  // The database's size before the transaction, which the rollback gives it back: the page count
  // of the journal's first header times the journal's page size; 0 when SQLite plays none of it.
  std::uint64_t database_bytes = 0;
  // How much of the journal a copy needs for SQLite to do the same with it: up to the last page
  // record SQLite writes back, or its first header, whose size cuts the file; 0 when SQLite plays
  // none of it (a journal that is not hot, or whose first header does not check out).
  std::uint64_t bytes = 0;
  // What the rollback writes into the database file at most: the pages of the records it plays,
  // but never more than the database's size before the transaction.
  std::uint64_t rollback_bytes = 0;
};

// Whether SQLite finds a file at `path` beside a database (a log, a journal) or named in a
// journal: anything there, links followed, but an empty regular file.
bool sqlite_finds_file(const std::filesystem::path& path);

// Whether SQLite refuses to open the database file whose header is `header` because of the file
// at `companion`, its log (`is_log`) or its journal: SQLite opens those without following a link,
// so a link there that leads to a file SQLite would read, or any link at the log's name of a
// database in log form (whose log SQLite opens or makes at once), keeps the database from opening
// at all. Beside an empty database nothing is refused: SQLite removes what lies there.
bool sqlite_refuses_companion(const std::filesystem::path& companion, const DatabaseHeader& header,
                              bool is_log);

// Judges the rollback journal `path` as SQLite does when it opens the database file whose header
// is `header`: hot when the database file is not empty, the journal's first byte is not zero, and
// the super-journal it names, if any, is there (a journal whose super-journal is gone belongs to a
// committed transaction and is ignored); then follows SQLite's playback of a hot journal, one
// page record in memory at a time, to find how far it goes and what it writes. A super-journal is
// there, to SQLite, when its name leads to anything but an empty regular file. Failure: the
// operating system's text when the journal cannot be read (a folder, a device).
Result<JournalExtent> measure_journal(const std::filesystem::path& path,
                                      const DatabaseHeader& header);

// The room a copy of a journal needs after its `bytes`: a copy ends in this many zero bytes, where
// SQLite looks for the name of a super-journal at a journal's end, so that it names none (a
// journal picked from anywhere may name any file, which SQLite would read and delete after the
// rollback) and SQLite rolls the copy back as far as the journal it was cut from.
inline constexpr std::uint64_t kJournalCopyTail = 16;

// How many bytes of the database file SQLite reads, given its header and its log: the pages of
// the log's last transaction, else those the header counts, else the whole file; never more than
// the file holds. A hot `journal` adds the pages its rollback gives back.
std::uint64_t database_bytes_read(const DatabaseHeader& header, const LogExtent& log,
                                  const JournalExtent& journal = {});

// The size of the schema table (sqlite_schema) of a database file that needs no log.
struct SchemaTableSize {
  std::uint64_t entries = 0;  // its rows: tables, indexes, views, triggers
  std::uint64_t bytes = 0;    // the bytes of its rows
  std::uint64_t pages = 0;    // the pages of its tree
};

// Measures the schema table of the database file `path` by walking its tree from the first page,
// until the whole table is measured or any of its figures passes that of `limit` (the figures then
// give how far it got). Failure: "файл базы данных повреждён ..." (SQLite's text for a damaged
// file) for a tree that breaks the file format, or the operating system's text when the file
// cannot be read.
Result<SchemaTableSize> measure_schema_table(const std::filesystem::path& path,
                                             const SchemaTableSize& limit);

}  // namespace vellumark
