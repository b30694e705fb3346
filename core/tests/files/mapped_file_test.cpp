/*
 * Tests MappedFile::map and open_refusing_link on files made in a temporary folder. An empty file
 * maps to an empty span with no address, a file of several pages maps whole, and the mapping
 * outlives the descriptor and moves with its owner. A folder, a FIFO and a closed descriptor are
 * refused with their system causes, and a link at the opened name is refused with ELOOP.
 */
#include "files/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "base/failure_checks.h"
#include "base/os_error.h"
#include "base/temp_dir.h"
#include "files/file_ops.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// The open's result is not checked: on failure the FileDescriptor holds -1, which the caller's map
// call then reports.
FileDescriptor open_file(const fs::path& path) {
  return FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

TEST(MappedFile, GivesTheWholeFileAndNoMappingForAnEmptyOne) {
  TempDir dir;
  const fs::path file = dir.path() / "data";
  std::ofstream(file, std::ios::binary) << "";
  Result<MappedFile> empty = MappedFile::map(open_file(file));
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_TRUE(empty->bytes().empty());
  // An empty file gets no mapping at all, so the span's data pointer is null rather than some
  // address.
  EXPECT_EQ(empty->bytes().data(), nullptr);

  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // Three pages and five bytes, so the last page is only partly used; the i * 13 pattern, cut to a
  // byte by the cast, makes a shifted or misplaced byte show in the comparison.
  std::string text(3 * page + 5, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 13);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  FileDescriptor descriptor = open_file(file);
  Result<MappedFile> whole = MappedFile::map(descriptor);
  ASSERT_TRUE(whole.has_value()) << whole.error();
  // The descriptor may go: the mapping stays, and moves with its owner.
  descriptor = FileDescriptor();
  MappedFile moved = std::move(*whole);
  // The moved-from MappedFile is left empty.
  EXPECT_TRUE(whole->bytes().empty());
  EXPECT_EQ(std::string(moved.bytes().begin(), moved.bytes().end()), text);
}

TEST(MappedFile, RefusesWhatIsNoRegularFileWithTheSystemsText) {
  TempDir dir;
  Result<MappedFile> folder = MappedFile::map(open_file(dir.path()));
  ASSERT_FALSE(folder.has_value());
  EXPECT_TRUE(tells_system_cause(folder.error(), "", EISDIR));

  const fs::path pipe = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // O_NONBLOCK lets the FIFO be opened for reading without a writer; without it open would wait.
  FileDescriptor reader(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_GE(reader.get(), 0);
  Result<MappedFile> fifo = MappedFile::map(reader);
  ASSERT_FALSE(fifo.has_value());
  EXPECT_TRUE(tells_system_cause(fifo.error(), "", ENODEV));

  // A default FileDescriptor holds no open file, hence EBADF.
  Result<MappedFile> closed = MappedFile::map(FileDescriptor());
  ASSERT_FALSE(closed.has_value());
  EXPECT_TRUE(tells_system_cause(closed.error(), "", EBADF));
}

TEST(OpenRefusingLink, OpensAFileAndRefusesALinkAtItsName) {
  TempDir dir;
  const fs::path file = dir.path() / "data";
  std::ofstream(file, std::ios::binary) << "abc";
  Result<FileDescriptor> opened = open_refusing_link(file);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  std::string read;
  // read_chunks hands the file over in spans; they are joined to compare with what was written.
  ASSERT_TRUE(read_chunks(*opened, [&read](std::span<const unsigned char> chunk) {
    read.append(chunk.begin(), chunk.end());
  }));
  EXPECT_EQ(read, "abc");
  fs::create_symlink(file, dir.path() / "link");
  // The link points to the very file just read, so only the link at the name causes the refusal.
  Result<FileDescriptor> link = open_refusing_link(dir.path() / "link");
  ASSERT_FALSE(link.has_value());
  EXPECT_TRUE(tells_system_cause(link.error(), "", ELOOP));
}

}  // namespace
}  // namespace vellumark
