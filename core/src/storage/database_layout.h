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

namespace vellumark {

// What the first page of a database file says of it.
struct DatabaseHeader {
  std::uint64_t file_bytes = 0;    // the file's size; 0 for an empty file, which has no header
  std::uint32_t page_bytes = 0;    // the size of a page (0 for an empty file)
  std::uint32_t usable_bytes = 0;  // the bytes of a page that SQLite uses (the rest is reserved)
  std::uint32_t header_pages = 0;  // the pages the header counts, 0 when that count is not valid
};

// The part of a write-ahead log that SQLite reads: its header and its frames up to the last one
// that ends a transaction, each checked by its salts and its running checksum.
struct LogExtent {
  std::uint64_t bytes = 0;           // 0 when no transaction of the log checks out
  std::uint32_t database_pages = 0;  // the database's size after the last one; 0 when none
};

// Reads the header of the database file `path`. An empty file gives an empty header. Failure:
// "файл не является базой данных или повреждён" for a file that does not begin as an SQLite
// database (its trail says why), or the operating system's text when it cannot be read.
Result<DatabaseHeader> read_database_header(const std::filesystem::path& path);

// Reads the write-ahead log `path` frame by frame (one frame in memory at a time) up to its first
// frame that does not check out. `page_bytes` is the database's page size (0 when the database
// file is empty); a log of another page size fails with "журнал записан не для этого файла
// базы". A log whose header does not check out, like one of no whole transaction, is empty to
// SQLite: its extent is 0 bytes. Failure: otherwise the operating system's text.
Result<LogExtent> measure_log(const std::filesystem::path& path, std::uint32_t page_bytes);

// What SQLite does with the rollback journal beside a database file when it opens the file: the
// transaction of a hot journal was never committed, and is rolled back on the file (the pages
// the journal keeps written back, the file cut to its size before the transaction) before
// anything of the file is read.
struct JournalExtent {
  bool hot = false;  // SQLite rolls it back
  // The database's size before the transaction, which the rollback gives it back: the page count
  // of the journal's header times the journal's page size; 0 when the header names none.
  std::uint64_t database_bytes = 0;
  // The journal's last record names a super-journal (the file that ties together a transaction
  // over several databases), and a file is there: SQLite rolls back, then reads that file and
  // deletes it unless it names another journal that points back.
  bool names_super_journal = false;
};

// Whether SQLite finds a file at `path` beside a database (a log, a journal) or named in a
// journal: anything there, links followed, but an empty regular file.
bool sqlite_finds_file(const std::filesystem::path& path);

// Judges the rollback journal `path` as SQLite does when it opens the database file whose header
// is `header`: hot when the database file is not empty, the journal's first byte is not zero, and
// the super-journal it names, if any, is there (a journal whose super-journal is gone belongs to a
// committed transaction and is ignored). A super-journal is there, to SQLite, when its name
// leads to anything but an empty regular file. Failure: the operating system's text when the
// journal cannot be read (a folder, a device).
Result<JournalExtent> measure_journal(const std::filesystem::path& path,
                                      const DatabaseHeader& header);

// Takes the super-journal's name out of the copy `journal` of a hot journal (the magic number that
// marks its record is cleared): SQLite then rolls the transaction back all the same, but neither
// reads nor deletes the file the name leads to, which a copy picked from anywhere may point
// anywhere. Failure: the operating system's text.
Result<void> forget_super_journal(const std::filesystem::path& journal);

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
