/*
 * Tests safe_from_other_users against a table of cases. Each case gets its own temporary folder
 * holding tools/bin/prog, set up afresh with mode 0755 on the program and both folders, then
 * applies one change and compares the answer with the expected one. Cases that hand files to
 * another user run only as root and are skipped otherwise.
 */
#include "files/file_safety.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "base/temp_dir.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// A program at dir/tools/bin/prog, 0755 in folders of 0755, then one change per row. The test's
// own folder is made by mkdtemp (0700) in the system's temporary folder, which others may write
// but whose sticky bit keeps them from what is not theirs.
TEST(FileSafety, AProgramCountsOnlyWhenNoOtherUserCanChangeItOrItsFolders) {
  // One row: a label for the trace, the change made in the test's folder, and the answer expected.
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir)> arrange;
    bool safe;
    bool needs_root = false;  // only root may give a file to another user
  };
  // ASSERT_EQ returns from this lambda only, so a failed chmod is reported and the row goes on to
  // its check.
  const auto mode = [](const fs::path& path, mode_t bits) {
    ASSERT_EQ(::chmod(path.c_str(), bits), 0);
  };
  const Case cases[] = {
      {"as installed", [](const fs::path&) {}, true},
      {"the program writable by its group",
       [&](const fs::path& dir) { mode(dir / "tools/bin/prog", 0775); }, false},
      {"the program writable by anyone",
       [&](const fs::path& dir) { mode(dir / "tools/bin/prog", 0757); }, false},
      {"its folder writable by anyone", [&](const fs::path& dir) { mode(dir / "tools/bin", 0777); },
       false},
      {"a folder further up writable by its group",
       [&](const fs::path& dir) { mode(dir / "tools", 0775); }, false},
      {"a folder writable by anyone with the sticky bit",
       [&](const fs::path& dir) { mode(dir / "tools", 01777); }, true},
      // tools -> open/tools -> real: every folder the way passes through counts.
      {"reached through a link kept in a folder anyone may write",
       [&](const fs::path& dir) {
         // Tools becomes a relative link to open/tools, which links to real; open gets 0777
         // without the sticky bit, so anyone could swap the middle link.
         fs::rename(dir / "tools", dir / "real");
         fs::create_directory(dir / "open");
         fs::create_directory_symlink(dir / "real", dir / "open/tools");
         fs::create_directory_symlink("open/tools", dir / "tools");
         mode(dir / "open", 0777);
       },
       false},
      {"reached through links kept in safe folders",
       [&](const fs::path& dir) {
         // The same two-step chain, but the middle link sits in a folder whose mode is left as
         // create_directory made it; "../real" resolves from closed.
         fs::rename(dir / "tools", dir / "real");
         fs::create_directory(dir / "closed");
         fs::create_directory_symlink("../real", dir / "closed/tools");
         fs::create_directory_symlink(dir / "closed/tools", dir / "tools");
       },
       true},
      {"the program owned by another user",
       [](const fs::path& dir) {
         // Uid and gid 4242 stand for some user other than the one running the test.
         ASSERT_EQ(::chown((dir / "tools/bin/prog").c_str(), 4242, 4242), 0);
       },
       false, true},
      {"a folder owned by another user",
       [](const fs::path& dir) { ASSERT_EQ(::chown((dir / "tools").c_str(), 4242, 4242), 0); },
       false, true},
      {"no program", [](const fs::path& dir) { fs::remove(dir / "tools/bin/prog"); }, false},
      {"a folder at the program's name",
       [](const fs::path& dir) {
         fs::remove(dir / "tools/bin/prog");
         fs::create_directory(dir / "tools/bin/prog");
       },
       false},
  };
  // A fresh TempDir per row keeps one row's changes out of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && ::geteuid() != 0) continue;
    TempDir dir;
    fs::create_directories(dir.path() / "tools/bin");
    // Modes are set explicitly so that the umask does not decide what the folders start with.
    for (const char* folder : {"tools", "tools/bin"}) mode(dir.path() / folder, 0755);
    test_support::write_file(dir.path() / "tools/bin/prog", "#!/bin/sh\n");
    mode(dir.path() / "tools/bin/prog", 0755);
    c.arrange(dir.path());
    // Every row checks the same path, whatever the arrangement made of it.
    EXPECT_EQ(safe_from_other_users(dir.path() / "tools/bin/prog"), c.safe);
  }
}

}  // namespace
}  // namespace vellumark
