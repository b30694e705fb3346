// Holes and zeros take no disk: a copy keeps them as holes, and what files take on disk is
// counted from where their data lies.

#include "files/disk_space.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "base/failure_checks.h"
#include "base/temp_dir.h"
#include "files/file_ops.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

std::uint64_t disk_bytes_of(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
  return std::uint64_t{static_cast<std::uint64_t>(info.st_blocks)} * 512;
}

// A file of 1 GiB: data at its start and in its middle, a hole between, after and at the end, and
// 8 MiB of written zeros.
struct SparseFile {
  TempDir dir;
  fs::path path = dir.path() / "sparse.db";
  static constexpr std::uint64_t kMiddle = std::uint64_t{512} << 20;
  static constexpr std::uint64_t kZeros = std::uint64_t{600} << 20;
  SparseFile() {
    write_file(path, std::string(8192, 'a'));
    fs::resize_file(path, std::uint64_t{1} << 30);
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    std::fseek(file, static_cast<long>(kMiddle), SEEK_SET);
    std::fputs("the middle", file);
    std::fseek(file, static_cast<long>(kZeros), SEEK_SET);
    const std::string zeros(8 << 20, '\0');
    std::fwrite(zeros.data(), 1, zeros.size(), file);
    std::fclose(file);
  }
};

TEST(DiskSpace, ACopyKeepsHolesAndZerosAsHoles) {
  SparseFile sparse;
  const fs::path copy = sparse.dir.path() / "copy.db";
  ASSERT_TRUE(copy_file_head_private(sparse.path, copy, std::uint64_t{3} << 30));
  EXPECT_EQ(fs::file_size(copy), std::uint64_t{1} << 30);
  // The data and a block or two around it, never the gigabyte.
  EXPECT_LT(disk_bytes_of(copy), std::uint64_t{2} << 20);
  std::ifstream in(copy, std::ios::binary);
  std::string start(8192, '\0'), middle(10, '\0');
  in.read(start.data(), start.size());
  in.seekg(static_cast<std::streamoff>(SparseFile::kMiddle));
  in.read(middle.data(), middle.size());
  EXPECT_EQ(start, std::string(8192, 'a'));
  EXPECT_EQ(middle, "the middle");

  // A head that ends in the hole is as long as asked, and still a hole.
  ASSERT_TRUE(copy_file_head_private(sparse.path, copy, 100 << 20));
  EXPECT_EQ(fs::file_size(copy), 100u << 20);
  EXPECT_EQ(read_file(copy).substr(0, 8192), std::string(8192, 'a'));
  EXPECT_LT(disk_bytes_of(copy), std::uint64_t{1} << 20);
}

TEST(DiskSpace, DataIsCountedWhereItLies) {
  SparseFile sparse;
  // Written zeros are data on disk; only holes are left out.
  auto whole = data_bytes_within(sparse.path, std::uint64_t{2} << 30);
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_GE(*whole, (std::uint64_t{8} << 20) + 8192);
  EXPECT_LT(*whole, std::uint64_t{10} << 20);
  auto head = data_bytes_within(sparse.path, 4096);
  ASSERT_TRUE(head) << head.error();
  EXPECT_EQ(*head, 4096u);
  auto free = free_bytes_in(sparse.dir.path());
  ASSERT_TRUE(free) << free.error();
  EXPECT_GT(*free, 0u);
  EXPECT_FALSE(data_bytes_within(sparse.dir.path() / "absent", 1));
}

}  // namespace
}  // namespace vellumark
