#include "files/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "base/failure_checks.h"
#include "base/temp_dir.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using test_support::write_file;

// Every row names what lies at the name and what each way of reading it gives. None of them may
// wait: a FIFO without a writer, a device or a link to one would hold the reader for ever.
TEST(RegularFile, OnlyARegularFileIsReadAndNothingElseHoldsTheReader) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> arrange;
    int own_file;     // read_capped_file (links refused) with a cap of 10: 0 or the error number
    int user_choice;  // open_regular_file with links followed: 0 or the error number
  };
  const Case cases[] = {
      {"a regular file", [](const fs::path& p) { write_file(p, "12345"); }, 0, 0},
      {"a file just at the cap", [](const fs::path& p) { write_file(p, "1234567890"); }, 0, 0},
      {"a file past the cap", [](const fs::path& p) { write_file(p, "12345678901"); }, EFBIG, 0},
      {"nothing", [](const fs::path&) {}, ENOENT, ENOENT},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, EISDIR, EISDIR},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, EINVAL,
       EINVAL},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, ELOOP,
       EINVAL},
      {"a link to a regular file",
       [](const fs::path& p) {
         write_file(p.parent_path() / "target", "12345");
         fs::create_symlink(p.parent_path() / "target", p);
       },
       ELOOP, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path file = dir.path() / "file";
    c.arrange(file);
    tl::expected<std::string, int> own = read_capped_file(file, 10);
    EXPECT_EQ(own ? 0 : own.error(), c.own_file);
    if (own) {
      EXPECT_EQ(*own, test_support::read_file(file));
    }
    tl::expected<OpenedFile, int> chosen = open_regular_file(file, LinkRule::follow);
    EXPECT_EQ(chosen ? 0 : chosen.error(), c.user_choice);
    if (chosen) {
      // Reads as usual: the descriptor is back in blocking mode.
      char byte = 0;
      EXPECT_EQ(::read(chosen->descriptor.get(), &byte, 1), 1);
    }
  }
}

TEST(RegularFile, RefusalsCarryTheSystemsTextAndTheHeadReadsWhatIsThere) {
  TempDir dir;
  write_file(dir.path() / "big", std::string(11, 'x'));
  EXPECT_TRUE(tells_system_cause(read_own_file(dir.path() / "big", 10).error(), "", EFBIG));
  EXPECT_TRUE(tells_system_cause(read_own_file(dir.path() / "none", 10).error(), "", ENOENT));
  EXPECT_EQ(read_file_head(dir.path() / "big", 4), "xxxx");
  EXPECT_EQ(read_file_head(dir.path() / "big", 40), std::string(11, 'x'));
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(read_file_head(dir.path() / "fifo", 4), "");
}

}  // namespace
}  // namespace vellumark
