#include "storage/database_layout.h"

#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "base/log_names.h"
#include "base/os_error.h"
#include "files/file_ops.h"
#include "storage/connection.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// The first 16 bytes of every database file.
constexpr std::string_view kDatabaseMagic{"SQLite format 3\0", 16};
constexpr std::size_t kDatabaseHeaderBytes = 100;
constexpr std::uint32_t kSmallestPage = 512;
constexpr std::uint32_t kLargestPage = 65536;
// The fewest bytes of a page that SQLite lets a file keep for its own use.
constexpr std::uint32_t kSmallestUsablePage = 480;

// The write-ahead log: a 32-byte header, then frames of a 24-byte header and one page each. The
// magic number's last bit tells the byte order of the checksums' words; the version is fixed.
constexpr std::uint32_t kLogMagic = 0x377f0682;
constexpr std::uint32_t kLogVersion = 3007000;
constexpr std::size_t kLogHeaderBytes = 32;
constexpr std::size_t kFrameHeaderBytes = 24;

// The index beside a database in log form: blocks of 32 KB; the first holds the index's header
// (136 bytes) and so 34 frames fewer than the others.
constexpr std::uint64_t kIndexBlockBytes = 32768;
constexpr std::uint64_t kIndexBlockFrames = 4096;
constexpr std::uint64_t kFirstIndexBlockFrames = kIndexBlockFrames - 136 / 4;

// The rollback journal: headers, each at a sector boundary and a sector long, each followed by
// its page records. A header begins with a magic number, then the count of its page records
// (all up to the journal's end when every bit is set), the checksum's seed, the database's page
// count before the transaction, and in the first header the sector size and the page size that
// hold for the rest. A page record is the page's number, the page, and a checksum. The journal's
// last record may name a super-journal: the name, its length, the sum of its bytes, and the
// magic number again.
constexpr std::array<unsigned char, 8> kJournalMagic = {0xd9, 0xd5, 0x05, 0xf9,
                                                        0x20, 0xa1, 0x63, 0xd7};
constexpr std::size_t kJournalHeaderBytes = 28;
constexpr std::uint32_t kEveryRecord = 0xffffffff;
// The sector SQLite takes for the first header, before it has read one: that of a disk that
// keeps what a write did not touch, which is SQLite's default on Linux.
constexpr std::uint64_t kFirstSectorBytes = 512;
constexpr std::uint32_t kSmallestSector = 32;
constexpr std::uint32_t kLargestSector = 65536;
// The page that holds the byte SQLite locks is never written, nor named by a record that counts.
constexpr std::uint64_t kLockByte = 0x40000000;
constexpr std::size_t kSuperRecordTail = 16;  // the length, the sum and the magic number
// The longest super-journal name SQLite reads: one byte less than its longest path and a NUL.
constexpr std::uint32_t kLongestSuperName = 512;

// The kinds of the pages of a table's tree: an inner page points at others, a leaf holds rows.
constexpr unsigned char kInnerTablePage = 0x05;
constexpr unsigned char kLeafTablePage = 0x0D;

std::uint32_t big_endian_16(std::span<const unsigned char> bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 8) | bytes[at + 1];
}

std::uint32_t big_endian_32(std::span<const unsigned char> bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

std::uint32_t little_endian_32(std::span<const unsigned char> bytes, std::size_t at) {
  return (std::uint32_t{bytes[at + 3]} << 24) | (std::uint32_t{bytes[at + 2]} << 16) |
         (std::uint32_t{bytes[at + 1]} << 8) | bytes[at];
}

bool is_power_of_two_within(std::uint32_t bytes, std::uint32_t smallest, std::uint32_t largest) {
  return bytes >= smallest && bytes <= largest && (bytes & (bytes - 1)) == 0;
}

bool is_page_size(std::uint32_t bytes) {
  return is_power_of_two_within(bytes, kSmallestPage, kLargestPage);
}

// Reads up to `into.size()` bytes at `offset`; gives how many there were (fewer at the end).
Result<std::size_t> read_at(int fd, std::uint64_t offset, std::span<unsigned char> into,
                            const fs::path& path) {
  std::size_t got = 0;
  while (got < into.size()) {
    ssize_t n = ::pread(fd, into.data() + got, into.size() - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_failure(errno, "read " + private_name(path)));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

Failure not_a_database(const fs::path& path, std::string_view why) {
  return Failure(sqlite_cause_text(SQLITE_NOTADB), fmt::format("{}: {}", private_name(path), why));
}

Failure damaged_tree(const fs::path& path, std::string_view why) {
  return Failure(sqlite_cause_text(SQLITE_CORRUPT),
                 fmt::format("{}: the schema table's tree {}", private_name(path), why));
}

// The running checksum of the log: pairs of 32-bit words, in the byte order the log's magic
// number names, added into two sums that each take the other along.
struct LogChecksum {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  bool operator==(const LogChecksum&) const = default;

  void add(std::span<const unsigned char> bytes, bool big_endian) {
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
      const std::uint32_t a = big_endian ? big_endian_32(bytes, at) : little_endian_32(bytes, at);
      const std::uint32_t b =
          big_endian ? big_endian_32(bytes, at + 4) : little_endian_32(bytes, at + 4);
      first += a + second;
      second += b + first;
    }
  }
  static LogChecksum stored_at(std::span<const unsigned char> bytes, std::size_t at) {
    return {big_endian_32(bytes, at), big_endian_32(bytes, at + 4)};
  }
};

// SQLite's variable-length integer at `at`, which must end before `end`; nullopt when it does not.
std::optional<std::uint64_t> varint_at(std::span<const unsigned char> page, std::size_t at,
                                       std::size_t end) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 9; ++i) {
    if (at + i >= end) return std::nullopt;
    const unsigned char byte = page[at + i];
    if (i == 8) return (value << 8) | byte;
    value = (value << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) return value;
  }
  return value;
}

}  // namespace

Result<DatabaseHeader> read_database_header(const fs::path& path) {
  auto file = open_for_reading(path);
  if (!file) return fail(file.error());
  return read_database_header(*file, path);
}

Result<DatabaseHeader> read_database_header(const OpenedFile& file, const fs::path& path) {
  // Its size now: a file held open may have grown since it was opened.
  struct stat info {};
  if (::fstat(file.descriptor.get(), &info) != 0) {
    return fail(os_failure(errno, "look at " + private_name(path)));
  }
  DatabaseHeader header;
  header.file_bytes = static_cast<std::uint64_t>(info.st_size);
  if (header.file_bytes == 0) return header;
  std::array<unsigned char, kDatabaseHeaderBytes> bytes{};
  auto got = read_at(file.descriptor.get(), 0, bytes, path);
  if (!got) return fail(got.error());
  if (*got < bytes.size()) return fail(not_a_database(path, "shorter than a database header"));
  if (std::memcmp(bytes.data(), kDatabaseMagic.data(), kDatabaseMagic.size()) != 0) {
    return fail(not_a_database(path, "no database header"));
  }
  const std::uint32_t stored_page = big_endian_16(bytes, 16);
  header.page_bytes = stored_page == 1 ? kLargestPage : stored_page;
  header.usable_bytes = header.page_bytes - bytes[20];
  if (!is_page_size(header.page_bytes) || header.usable_bytes < kSmallestUsablePage) {
    return fail(not_a_database(path, fmt::format("a page size of {}", stored_page)));
  }
  // The fractions of a page that a row may fill are fixed in every file SQLite writes.
  if (bytes[21] != 64 || bytes[22] != 32 || bytes[23] != 32) {
    return fail(not_a_database(path, "unknown payload fractions"));
  }
  header.log_form = bytes[19] == 2;  // the version SQLite reads it with
  // The count is valid only when the header was written by a release that keeps it, as the
  // change counter and the "version valid for" field then agree.
  const std::uint32_t counted = big_endian_32(bytes, 28);
  if (counted > 0 && big_endian_32(bytes, 24) == big_endian_32(bytes, 92)) {
    header.header_pages = counted;
  }
  return header;
}

Result<LogExtent> measure_log(const fs::path& path, std::uint32_t page_bytes) {
  auto file = open_for_reading(path);
  if (!file) return fail(file.error());
  const int fd = file->descriptor.get();
  LogExtent extent;
  std::array<unsigned char, kLogHeaderBytes> header{};
  auto got = read_at(fd, 0, header, path);
  if (!got) return fail(got.error());
  if (*got < header.size()) return extent;
  const std::uint32_t magic = big_endian_32(header, 0);
  const std::uint32_t log_page = big_endian_32(header, 8);
  const bool big_endian = (magic & 1) != 0;
  LogChecksum sum;
  sum.add(std::span(header).first(24), big_endian);
  if ((magic & ~1u) != kLogMagic || big_endian_32(header, 4) != kLogVersion ||
      !is_page_size(log_page) || !(sum == LogChecksum::stored_at(header, 24))) {
    return extent;
  }
  if (page_bytes != 0 && log_page != page_bytes) {
    return fail(Failure("журнал записан не для этого файла базы",
                        fmt::format("{}: pages of {} bytes in the log, of {} in the database",
                                    private_name(path), log_page, page_bytes)));
  }
  std::vector<unsigned char> frame(kFrameHeaderBytes + log_page);
  for (std::uint64_t offset = kLogHeaderBytes; offset + frame.size() <= file->size;
       offset += frame.size()) {
    got = read_at(fd, offset, frame, path);
    if (!got) return fail(got.error());
    if (*got < frame.size()) break;
    // A frame belongs to the log when it carries the header's salts and continues its checksum.
    if (big_endian_32(frame, 0) == 0 || std::memcmp(&frame[8], &header[16], 8) != 0) break;
    sum.add(std::span(frame).first(8), big_endian);
    sum.add(std::span(frame).subspan(kFrameHeaderBytes), big_endian);
    if (!(sum == LogChecksum::stored_at(frame, 16))) break;
    if (const std::uint32_t pages = big_endian_32(frame, 4); pages != 0) {
      extent.bytes = offset + frame.size();
      extent.database_pages = pages;
    }
  }
  extent.frames = extent.bytes == 0 ? 0 : (extent.bytes - kLogHeaderBytes) / frame.size();
  extent.fold_bytes = std::min(extent.frames, std::uint64_t{extent.database_pages}) * log_page;
  return extent;
}

std::uint64_t log_index_bytes(std::uint64_t frames) {
  const std::uint64_t beyond_first =
      frames > kFirstIndexBlockFrames ? frames - kFirstIndexBlockFrames : 0;
  return (1 + (beyond_first + kIndexBlockFrames - 1) / kIndexBlockFrames) * kIndexBlockBytes;
}

std::uint64_t database_bytes_read(const DatabaseHeader& header, const LogExtent& log,
                                  const JournalExtent& journal) {
  std::uint64_t pages = log.database_pages != 0 ? log.database_pages : header.header_pages;
  std::uint64_t bytes = pages == 0 ? header.file_bytes : pages * header.page_bytes;
  if (journal.hot) bytes = std::max(bytes, journal.database_bytes);
  return std::min(header.file_bytes, bytes);
}

namespace {

// The name of the super-journal that a journal of `size` bytes names in its last record, as
// SQLite reads it from the end (up to its first NUL); nullopt when the journal names none (no
// record, a length out of bounds, a sum that does not check out, or an empty name).
Result<std::optional<std::string>> read_super_journal_name(int fd, std::uint64_t size,
                                                           const fs::path& path) {
  if (size < kSuperRecordTail) return std::nullopt;
  std::array<unsigned char, kSuperRecordTail> tail{};
  auto got = read_at(fd, size - kSuperRecordTail, tail, path);
  if (!got) return fail(got.error());
  if (*got < tail.size()) return std::nullopt;
  const std::uint32_t length = big_endian_32(tail, 0);
  if (length == 0 || length >= kLongestSuperName + 1 || length > size - kSuperRecordTail ||
      std::memcmp(&tail[8], kJournalMagic.data(), kJournalMagic.size()) != 0) {
    return std::nullopt;
  }
  std::vector<unsigned char> name(length);
  got = read_at(fd, size - kSuperRecordTail - length, name, path);
  if (!got) return fail(got.error());
  if (*got < name.size()) return std::nullopt;
  // The sum takes each byte as a signed char, as SQLite's own sum does on this platform.
  std::uint32_t sum = big_endian_32(tail, 4);
  for (unsigned char byte : name) sum -= static_cast<std::uint32_t>(static_cast<signed char>(byte));
  if (sum != 0 || name[0] == 0) return std::nullopt;
  return std::string(name.begin(), std::find(name.begin(), name.end(), 0));
}

}  // namespace

bool sqlite_finds_file(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && (!S_ISREG(info.st_mode) || info.st_size > 0);
}

bool sqlite_refuses_companion(const fs::path& companion, const DatabaseHeader& header,
                              bool is_log) {
  struct stat info {};
  if (header.file_bytes == 0 || ::lstat(companion.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    return false;
  }
  return sqlite_finds_file(companion) || (is_log && header.log_form);
}

namespace {

// How far SQLite's playback of a hot journal goes, and what it writes.
struct Playback {
  std::uint64_t database_bytes = 0;  // the size the first header cuts the database to
  std::uint64_t bytes = 0;           // the end of the last record written back, or of the header
  std::uint64_t rollback_bytes = 0;  // the pages written back
};

// Follows SQLite's playback of the hot journal `fd` of `size` bytes over a database of pages of
// `page_bytes`: header after header at sector boundaries, each with its count of page records,
// until a header that does not fit or check out, or a record that is cut short, names no page
// (page 0 or the lock byte's), or fails its checksum. A record of a page past the database's
// size before the transaction is passed over unwritten.
Result<Playback> follow_playback(int fd, std::uint64_t size, std::uint32_t page_bytes,
                                 const fs::path& path) {
  Playback played;
  std::uint64_t sector = kFirstSectorBytes;
  std::uint32_t pages_before = 0;
  std::vector<unsigned char> record;
  for (std::uint64_t at = 0, header_at = 0;; header_at = (at + sector - 1) / sector * sector) {
    if (header_at + sector > size) break;
    std::array<unsigned char, kJournalHeaderBytes> header{};
    auto got = read_at(fd, header_at, header, path);
    if (!got) return fail(got.error());
    if (std::memcmp(header.data(), kJournalMagic.data(), kJournalMagic.size()) != 0) break;
    std::uint64_t records = big_endian_32(header, 8);
    const std::uint32_t seed = big_endian_32(header, 12);
    if (header_at == 0) {
      const std::uint32_t sector_bytes = big_endian_32(header, 20);
      if (const std::uint32_t stated = big_endian_32(header, 24); stated != 0) page_bytes = stated;
      if (!is_page_size(page_bytes) ||
          !is_power_of_two_within(sector_bytes, kSmallestSector, kLargestSector)) {
        break;
      }
      sector = sector_bytes;
      pages_before = big_endian_32(header, 16);
      played.database_bytes = std::uint64_t{pages_before} * page_bytes;
      played.bytes = sector;
      record.resize(4 + page_bytes + 4);
    }
    at = header_at + sector;
    if (records == kEveryRecord) records = (size - sector) / record.size();
    const std::uint64_t lock_page = kLockByte / page_bytes + 1;
    for (std::uint64_t n = 0; n < records; ++n, at += record.size()) {
      if (at + 4 + page_bytes > size) return played;  // cut short
      got = read_at(fd, at, record, path);
      if (!got) return fail(got.error());
      const std::uint32_t page = big_endian_32(record, 0);
      if (page == 0 || page == lock_page) return played;
      if (page > pages_before) continue;
      if (*got < record.size()) return played;  // its checksum cut short
      std::uint32_t sum = seed;
      for (std::uint32_t i = page_bytes - 200; i > 0 && i < page_bytes; i -= 200)
        sum += record[4 + i];
      if (sum != big_endian_32(record, 4 + page_bytes)) return played;
      played.bytes = at + record.size();
      played.rollback_bytes = std::min(played.rollback_bytes + page_bytes, played.database_bytes);
    }
  }
  return played;
}

}  // namespace

Result<JournalExtent> measure_journal(const fs::path& path, const DatabaseHeader& header) {
  auto file = open_for_reading(path);
  if (!file) return fail(file.error());
  const int fd = file->descriptor.get();
  JournalExtent extent;
  if (header.file_bytes == 0) return extent;  // SQLite deletes it
  std::array<unsigned char, 1> first{};
  auto got = read_at(fd, 0, first, path);
  if (!got) return fail(got.error());
  if (*got == 0 || first[0] == 0) return extent;
  auto super = read_super_journal_name(fd, file->size, path);
  if (!super) return fail(super.error());
  if (*super && !sqlite_finds_file(**super)) return extent;
  extent.hot = true;
  auto played = follow_playback(fd, file->size, header.page_bytes, path);
  if (!played) return fail(played.error());
  extent.database_bytes = played->database_bytes;
  extent.bytes = played->bytes;
  extent.rollback_bytes = played->rollback_bytes;
  return extent;
}

Result<SchemaTableSize> measure_schema_table(const fs::path& path, const SchemaTableSize& limit) {
  auto header = read_database_header(path);
  if (!header) return fail(header.error());
  SchemaTableSize size;
  if (header->file_bytes == 0) return size;
  auto file = open_for_reading(path);
  if (!file) return fail(file.error());
  const std::uint64_t file_pages = header->file_bytes / header->page_bytes;
  std::vector<unsigned char> page(header->page_bytes);
  std::vector<std::uint32_t> waiting = {1};
  std::set<std::uint32_t> seen;
  auto past_limit = [&] {
    return size.entries > limit.entries || size.bytes > limit.bytes || size.pages > limit.pages;
  };
  while (!waiting.empty()) {
    const std::uint32_t number = waiting.back();
    waiting.pop_back();
    if (number == 0 || number > file_pages) {
      return fail(damaged_tree(path, fmt::format("points at page {} of {}", number, file_pages)));
    }
    if (!seen.insert(number).second) {
      return fail(damaged_tree(path, fmt::format("reaches page {} twice", number)));
    }
    if (++size.pages; past_limit()) return size;
    auto got =
        read_at(file->descriptor.get(), std::uint64_t{number - 1} * header->page_bytes, page, path);
    if (!got) return fail(got.error());
    if (*got < page.size()) return fail(damaged_tree(path, "ends inside a page"));
    // Page 1 begins with the file's header; every page's own header follows.
    const std::size_t at = number == 1 ? kDatabaseHeaderBytes : 0;
    const unsigned char kind = page[at];
    if (kind != kInnerTablePage && kind != kLeafTablePage) {
      return fail(damaged_tree(path, fmt::format("has a page of kind {}", kind)));
    }
    const bool leaf = kind == kLeafTablePage;
    const std::size_t cells = big_endian_16(page, at + 3);
    const std::size_t pointers = at + (leaf ? 8 : 12);
    const std::size_t usable = header->usable_bytes;
    if (pointers + 2 * cells > usable) return fail(damaged_tree(path, "lists too many cells"));
    if (!leaf) waiting.push_back(big_endian_32(page, at + 8));
    for (std::size_t cell = 0; cell < cells; ++cell) {
      const std::size_t start = big_endian_16(page, pointers + 2 * cell);
      if (start < pointers + 2 * cells || start >= usable) {
        return fail(damaged_tree(path, "has a cell outside its page"));
      }
      if (!leaf) {
        if (start + 4 > usable) return fail(damaged_tree(path, "has a cell outside its page"));
        waiting.push_back(big_endian_32(page, start));
        continue;
      }
      auto row_bytes = varint_at(page, start, usable);
      if (!row_bytes) return fail(damaged_tree(path, "has a cell outside its page"));
      ++size.entries;
      size.bytes += *row_bytes;
      if (past_limit()) return size;
    }
  }
  return size;
}

}  // namespace vellumark
